#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/core/case_folding.h"
#include "platform/files/paths.h"
#include "platform/win32/module.h"

namespace platform {

namespace {

struct Library {
    std::string name; // as the key, the form every lookup uses
    std::map<std::string, void*> entries;
    bool registered = false; // switching a name on or off does not make it loadable
    bool enabled = true;
    int loads = 0;
};

struct Loader {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Library>> libraries;
};

// Made on first use, so that registrations from static initialisers of any object file find it.
Loader& loader()
{
    // Never destroyed: objects with static storage elsewhere (a published pak archive, say) release their
    // handles and views from their own destructors, which may run after this file's.
    static Loader& instance = *new Loader;
    return instance;
}

std::string key_of(const std::string& name)
{
    std::string key = name;
    if (std::size_t slash = key.find_last_of("/\\"); slash != std::string::npos)
        key.erase(0, slash + 1);
    // Lower-cased in ASCII only: the key is also the module's name as the loader reports it.
    key = ascii_lower(key);
    if (!key.empty() && key.back() == '.')
        key.pop_back(); // a trailing dot asks for the name without an extension
    else if (key.find('.') == std::string::npos)
        key += ".dll";
    return key;
}

Library& library_of(Loader& l, const std::string& name)
{
    std::string key = key_of(name);
    std::unique_ptr<Library>& library = l.libraries[key];
    if (!library) {
        library = std::make_unique<Library>();
        library->name = key;
    }
    return *library;
}

// The library behind a module, when it is loaded.
Library* loaded(Loader& l, HMODULE module)
{
    for (auto& [key, library] : l.libraries)
        if (reinterpret_cast<HMODULE>(library.get()) == module && library->loads > 0)
            return library.get();
    return nullptr;
}

} // namespace

bool register_library(const std::string& name, const LibraryEntries& entries)
{
    Loader& l = loader();
    std::lock_guard<std::mutex> guard(l.lock);
    Library& library = library_of(l, name);
    library.registered = true;
    for (const auto& [entry, address] : entries)
        library.entries[entry] = address;
    return true;
}

HMODULE loaded_library(const std::string& name)
{
    Loader& l = loader();
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.libraries.find(key_of(name));
    if (it == l.libraries.end() || it->second->loads == 0)
        return nullptr;
    return reinterpret_cast<HMODULE>(it->second.get());
}

std::optional<std::string> loaded_library_name(HMODULE module)
{
    Loader& l = loader();
    std::lock_guard<std::mutex> guard(l.lock);
    if (Library* library = loaded(l, module))
        return library->name;
    return std::nullopt;
}

HMODULE executable_module()
{
    // Where a 32-bit Windows executable is loaded; any fixed value that is no library record would do.
    return reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x400000));
}

namespace testing {

void set_library_enabled(const std::string& name, bool enabled)
{
    Loader& l = loader();
    std::lock_guard<std::mutex> guard(l.lock);
    library_of(l, name).enabled = enabled;
}

int library_load_count(const std::string& name)
{
    Loader& l = loader();
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.libraries.find(key_of(name));
    return it == l.libraries.end() ? 0 : it->second->loads;
}

} // namespace testing

} // namespace platform

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    platform::Loader& l = platform::loader();
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.libraries.find(platform::key_of(name));
    if (it == l.libraries.end() || !it->second->registered || !it->second->enabled) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++it->second->loads;
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(it->second.get());
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    std::string narrow = name ? platform::path_to_utf8(name) : std::string();
    return LoadLibraryA(name ? narrow.c_str() : nullptr);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    platform::Loader& l = platform::loader();
    std::lock_guard<std::mutex> guard(l.lock);
    platform::Library* library = platform::loaded(l, module);
    if (!library && module != platform::executable_module()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Names below 65536 are ordinals; no table here exports by ordinal.
    if (!library || !name || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto it = library->entries.find(name);
    if (it == library->entries.end() || !it->second) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(it->second);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == platform::executable_module())
        return TRUE;
    platform::Loader& l = platform::loader();
    std::lock_guard<std::mutex> guard(l.lock);
    platform::Library* library = platform::loaded(l, module);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    --library->loads;
    return TRUE;
}
