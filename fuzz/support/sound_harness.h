#pragma once
// The shared body of the sound readers' harnesses: one sound manager on the null output for the process; the input
// is written as "<name>.<extension>" and loaded by its name without extension, through the manager's load chain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframework/sound/dsound_manager.h"
#include "fuzz/support/fuzz_input.h"

namespace ox_fuzz {

inline Kite::DSoundManager& sound_manager()
{
    static Kite::DSoundManager* manager = [] {
        scratch_folder();
        setenv("BRACKENFOLD_AUDIO", "null", 1);
        // Any window will do on the null output; none would switch sound off.
        auto* made = new Kite::DSoundManager(reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)), false);
        made->SetCacheFolder(scratch_folder() + "/cache");
        return made;
    }();
    return *manager;
}

inline int load_sound(const std::uint8_t* data, std::size_t size, const std::string& extension)
{
    Kite::DSoundManager& manager = sound_manager();
    const std::string base = scratch_folder() + "/sounds/" + extension + "_input";
    write_input(data, size, "sounds/" + extension + "_input." + extension);
    if (manager.LoadSound(1, base)) {
        manager.GetSoundLength(1);
        manager.GetSoundDataSize(1);
    }
    manager.ReleaseSound(1);
    return 0;
}

} // namespace ox_fuzz
