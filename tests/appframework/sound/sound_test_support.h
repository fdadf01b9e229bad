/*
 * Runs sound tests against a Kite::DSoundManager that lives inside a temporary folder. SetUp
 * switches the process to that folder before it builds the manager, and TearDown destroys the
 * manager before it switches back, so the manager's whole life falls within the scratch folder. In
 * between, samples_of copies out the bytes of a loaded sound for comparison.
 */
#pragma once
// A sound manager on the null output with a manual clock, in a scratch folder that is the current folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "appframework/sound/dsound_manager.h"
#include "tests/platform/audio/heard.h"
#include "tests/support/temp_dir.h"

namespace ox_test {

inline HWND fake_window() { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)); }

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        manager_ = std::make_unique<Kite::DSoundManager>(fake_window(), false);
        manager_->SetCacheFolder(dir_.str() + "/cache");
    }
    void TearDown() override
    {
        manager_.reset();
        std::filesystem::current_path(previous_);
    }

    // The bytes of a loaded id.
    std::vector<std::uint8_t> samples_of(unsigned id)
    {
        std::vector<std::uint8_t> out;
        IDirectSoundBuffer* buffer = manager_->GetSoundBuffer(id);
        if (buffer == nullptr)
            return out;
        void* p = nullptr;
        DWORD n = 0;
        // DSBLOCK_ENTIREBUFFER makes Lock ignore the byte count passed as 0; n returns the size of
        // the whole buffer. A missing buffer or a failed lock gives an empty vector.
        if (FAILED(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER)))
            return out;
        out.assign(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + n);
        buffer->Unlock(p, n, nullptr, 0);
        return out;
    }

    HeardSound heard_;
    TempDir dir_;
    std::filesystem::path previous_;
    std::unique_ptr<Kite::DSoundManager> manager_;
};

} // namespace ox_test
