#pragma once
// The application's side of the sound API for tests: a host with a sound manager on the null output, the BASS
// music interface and a resource registry with the sound loader, in a scratch folder that is the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "appframework/music/bass_music_interface.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/sound/sound_host.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "oxlin_kite/sound/sound_resource.h"
#include "platform/audio/wav_file.h"
#include "platform/libs/bass/bass_library_testing.h"
#include "platform/win32.h"
#include "resources/registry/resource_manager.h"
#include "tests/platform/libs/music_files.h"
#include "tests/support/temp_dir.h"

namespace ox_test {

class TestSoundHost final : public Kite::SoundHost {
public:
    HMODULE DSoundLibrary() override { return LoadLibraryA("dsound.dll"); }
    Kite::SoundManager* GetSoundManager() override { return manager; }
    Kite::MusicInterface* GetMusicInterface() override { return music; }
    oxlin::resources::ResourceManager* GetResourceRegistry() override { return registry; }

    Kite::SoundManager* manager = nullptr;
    Kite::MusicInterface* music = nullptr;
    oxlin::resources::ResourceManager* registry = nullptr;
};

class SoundApiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        Kite::SetSoundHost(&host_);
        platform::testing::reset_bass_table();
        make_manager(reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)));
        music_ = std::make_unique<Kite::BassMusicInterface>(reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)));
        registry_.register_loader("oxlin::kite::sound", boost::shared_ptr<oxlin::resources::ResourceLoader>(
                                                            new oxlin::kite::ResourceSoundLoader));
        host_.music = music_.get();
        host_.registry = &registry_;
        oxlin::kite::testing::reset_sound_api();
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_sound_api();
        host_.music = nullptr;
        music_.reset();
        host_.manager = nullptr;
        manager_.reset();
        Kite::SetSoundHost(nullptr);
        std::filesystem::current_path(previous_);
    }
    // A manager for the window (null: sound off).
    void make_manager(HWND window)
    {
        host_.manager = nullptr;
        manager_.reset();
        manager_ = std::make_unique<Kite::DSoundManager>(window, false);
        manager_->SetCacheFolder(dir_.str() + "/cache");
        host_.manager = manager_.get();
    }
    // A tone of `ms` milliseconds as a WAV file.
    void write_tone(const std::string& path, int ms, double hz = 441)
    {
        dir_.write(path, platform::audio::wav_file(tone(hz, 22050, std::size_t(22050 * ms / 1000)), 1, 22050));
    }

    HeardSound heard_;
    TempDir dir_;
    std::filesystem::path previous_;
    TestSoundHost host_;
    std::unique_ptr<Kite::DSoundManager> manager_;
    std::unique_ptr<Kite::BassMusicInterface> music_;
    oxlin::resources::ResourceManager registry_;
};

} // namespace ox_test
