#pragma once
// A scratch folder as the current folder, the null output with a manual clock, and the music files of the tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/libs/bass/bass_library_testing.h"
#include "platform/module/loader_testing.h"
#include "platform/ui/message_box_testing.h"
#include "tests/platform/libs/music_files.h"
#include "tests/support/temp_dir.h"

namespace ox_test {

inline HWND music_window() { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)); }

class MusicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        platform::testing::reset_bass_table();
        platform::testing::clear_shown_message_boxes();
    }
    void TearDown() override
    {
        platform::testing::reset_bass_table();
        std::filesystem::current_path(previous_);
    }

    HeardSound heard_;
    TempDir dir_;
    std::filesystem::path previous_;
};

} // namespace ox_test
