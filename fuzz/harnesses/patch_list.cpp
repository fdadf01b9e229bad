// The patch server's list reply, parsed as the downloader parses it, and the delayed-actions file of the patch
// folder, read and carried out as at start-up.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin_kite/app/patches.h"
#include "kite_base/files/stored_files.h"

namespace {

// No address: the worker asks nothing and the list is given directly.
class Lister : public oxlin::kite::patches::PatchesDownloader {
public:
    Lister() : PatchesDownloader("", "oxlinworks", "ne", "en") {}
    bool parse(const std::string& body) { return parse_patch_list(body); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ox_fuzz::scratch_folder();
    const std::string bytes = ox_fuzz::as_bytes(data, size);
    ox_fuzz::refusing([&] {
        Lister lister;
        if (lister.parse(bytes))
            for (std::size_t i = 0; i < lister.patch_count(); ++i)
                (void)oxlin::kite::patches::is_valid_patch_id(lister.patch_at(i).id);
    });
    ox_fuzz::refusing([&] {
        oxlin::kite::write_whole_file(oxlin::kite::patches::patch_folder() + "delayed_actions.bin", bytes);
        oxlin::kite::patches::apply_delayed_actions();
    });
    return 0;
}
