// The registry file: the input is the per-user "registry.xml"; settings the program reads are looked up, a value
// is written (which saves the whole file) and deleted again.
// Links: platform
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_file_testing.h"
#include "platform/win32/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ox_fuzz::scratch_folder();
    const std::string path = platform::registry_file_path();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(path + ".bad", ignored);
    ox_fuzz::write_input(data, size, "config/Oxlinworks/registry.xml");
    platform::testing::reload_registry();

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks\\Brackenfold", 0, KEY_ALL_ACCESS, &key) ==
        ERROR_SUCCESS) {
        unsigned char value[512];
        for (const char* name : {"", "Fullscreen", "Version", "Language"}) {
            DWORD type = 0;
            DWORD value_size = sizeof(value);
            RegQueryValueExA(key, name, nullptr, &type, value, &value_size);
        }
        char text[128];
        LONG text_size = sizeof(text);
        RegQueryValueA(key, "Settings", text, &text_size);
        const DWORD one = 1;
        RegSetValueExA(key, "Fuzzed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
        RegDeleteValueA(key, "Fuzzed");
        RegCloseKey(key);
    }
    return 0;
}
