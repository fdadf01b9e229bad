// The patches read at start-up: the input is, by its first byte, a downloaded patch archive in the per-user patch
// folder, the description ("patch.dat") of a patch folder beside the program, or the delayed actions left by the
// last run; the actions are carried out and every patch loaded into a fresh pak layer, as the program starts.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/files/application_paths_testing.h"
#include "kite_base/xml/pugi_xml_node_reader_testing.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/app/patches_testing.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace patches = oxlin::kite::patches;
    if (size == 0)
        return 0;
    const fs::path program = ox_fuzz::scratch_folder() + "/program";
    // The program's folder and the per-user folder both in the scratch folder, never beside the harness.
    static const bool placed = [&program] {
        oxlin::kite::testing::reset_application_paths((program / "brackenfold").string(),
                                                      ox_fuzz::scratch_folder() + "/user");
        set_path_postfix("Maker/Game/");
        return true;
    }();
    (void)placed;
    const std::string user_folder = patches::patch_folder();
    std::error_code ignored;
    fs::remove_all(user_folder, ignored);
    fs::remove_all(program, ignored);
    fs::create_directories(user_folder, ignored);
    fs::create_directories(program / "xml", ignored);
    fs::create_directories(program / "patches" / "summer" / "xml", ignored);
    std::ofstream(program / "xml" / "props.xml") << R"(<root><a v="1"/></root>)";
    std::ofstream(program / "patches" / "summer" / "xml" / "props.xml") << R"(<root><a v="#prev_value#;2"/></root>)";

    static const char* const targets[] = {"user", "folder", "actions"};
    const std::string target = targets[data[0] % 3];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (target == "user")
        std::ofstream(user_folder + "fuzz.pak", std::ios::binary) << bytes;
    else if (target == "folder")
        std::ofstream(program / "patches" / "summer" / "patch.dat", std::ios::binary) << bytes;
    else
        std::ofstream(user_folder + "delayed_actions.bin", std::ios::binary) << bytes;

    const fs::path previous = fs::current_path();
    fs::current_path(program);
    PakInterface pak;
    PakInterface* before = publish_pak_interface(&pak);
    ox_fuzz::refusing([&] {
        patches::apply_delayed_actions();
        patches::load_patches("en");
        for (const patches::PatchRecord& record : patches::installed_patches())
            (void)record.name.size();
    });
    publish_pak_interface(before);
    fs::current_path(previous, ignored);
    patches::testing::reset_patch_tables();
    oxlin::kite::xml::testing::clear_overlays();
    return 0;
}
