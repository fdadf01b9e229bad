// Resource manifests: the input is parsed into the framework's resource catalogue as at start-up, then each group
// it names is loaded and released (the files it names are missing, which the loader must report, not trip on).
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "appframework/resources/resource_host.h"
#include "appframework/resources/resource_manager.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "properties/resources.xml");
    Kite::ResourceManager manager(Kite::GetGlobalResourceHost());
    if (!manager.ParseManifestFile(path)) {
        manager.GetErrorMessage();
        return 0;
    }
    std::set<std::string> groups;
    for (const auto* map : {&manager.GetImageMap(), &manager.GetFontMap(), &manager.GetSoundMap()})
        for (const auto& [id, resource] : *map)
            groups.insert(resource->res_group);
    for (const std::string& group : groups) {
        try {
            manager.LoadResources(group);
        } catch (const Kite::ResourceManagerException&) {
        }
        manager.DeleteResources(group);
    }
    return 0;
}
