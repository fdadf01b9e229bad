// The music player: the order of tracks, playlists from the disk and from a pak, silence without sound, random
// order, unloading finished fade-outs and passing over tracks that do not load.
#include <gtest/gtest.h>

#include <algorithm>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "oxlin_kite/sound/music_player.h"
#include "oxlin_kite/sound/sound_api.h"
#include "tests/oxlin_kite/sound/sound_fixture.h"

namespace {

using oxlin::kite::MusicPlayer;

// Plays short generated tones through the sound fixture and follows the player by its track index
// and music id. Playlists are text files with one track per line, and loading one replaces the
// list without starting anything. Playback advances either through next or through finish_track,
// which lets time pass, updates the music manager and then the player. An index or id of -1 stands
// for no current track, which is separate from is_playing: that can be true while nothing sounds.
class MusicPlayerTest : public ox_test::SoundApiFixture {
protected:
    void SetUp() override
    {
        SoundApiFixture::SetUp();
        for (int i = 0; i < 4; ++i)
            write_tone("music/t" + std::to_string(i) + ".wav", 200, 300 + 100 * i);
        dir_.write("data/music/list.txt", "music/t0.wav\nmusic/t1.wav\nmusic/t2.wav\n");
    }
    // Lets the current track play to its end and the player move on.
    void finish_track(MusicPlayer& player)
    {
        // 400 is more than the 200 the short tones are written with, so the track is over when the
        // listening ends. The music manager is updated before the player, which then moves on to
        // the next track.
        heard_.listen(400);
        music_->Update();
        player.update();
    }

    MusicPlayer player_;
};

TEST_F(MusicPlayerTest, TracksFollowInOrderAndStopStartsAgainAtTheFirst)
{
    ASSERT_TRUE(player_.load_playlist("data/music/list.txt"));
    EXPECT_EQ(player_.playlist_path(), "data/music/list.txt");
    ASSERT_EQ(player_.tracks().size(), 3u);
    player_.play();
    EXPECT_TRUE(player_.is_playing());
    std::vector<int> order = {player_.current_index()};
    // Three finished tracks lead from 0 to 1 and 2 and then, past the end of the list, back to 0.
    for (int i = 0; i < 3; ++i) {
        finish_track(player_);
        order.push_back(player_.current_index());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_TRUE(oxlin::kite::is_music_playing(player_.current_music_id()));
    player_.stop();
    EXPECT_FALSE(player_.is_playing());
    // Stopping forgets the position, which is why the next play begins at 0 and does not resume.
    EXPECT_EQ(player_.current_index(), -1);
    player_.play();
    EXPECT_EQ(player_.current_index(), 0);
}

TEST_F(MusicPlayerTest, ANewPlaylistKeepsThePositionInTheList)
{
    dir_.write("data/music/two.txt", "music/t2.wav\nmusic/t3.wav\n");
    ASSERT_TRUE(player_.load_playlist("data/music/list.txt"));
    player_.play();
    finish_track(player_);
    ASSERT_EQ(player_.current_index(), 1);
    dir_.write("data/music/three.txt", "music/t3.wav\nmusic/t2.wav\nmusic/t1.wav\n");
    ASSERT_TRUE(player_.load_playlist("data/music/three.txt"));
    // The position 1 survived the load, so this moves to 2 in the new list and not to its first
    // track.
    player_.next();
    EXPECT_EQ(player_.current_index(), 2);
    ASSERT_TRUE(player_.load_playlist("data/music/two.txt"));
    player_.next(); // past the end of the shorter list
    EXPECT_EQ(player_.current_index(), 0);
    // A failed load changes nothing: the two tracks and the path of the last good list remain.
    EXPECT_FALSE(player_.load_playlist("data/music/none.txt"));
    EXPECT_EQ(player_.tracks().size(), 2u);
    EXPECT_EQ(player_.playlist_path(), "data/music/two.txt");
}

TEST_F(MusicPlayerTest, CarriageReturnsComeOffLinesFromTheDiskAndFromAPak)
{
    // The blank line stays in the list as an empty track, so later indices still match line
    // numbers, and the last line counts although no line break ends it.
    const std::string text = "music/t0.wav\r\nmusic/t1.wav\r\n\r\nlast";
    dir_.write("data/music/crlf.txt", text);
    ASSERT_TRUE(player_.load_playlist("data/music/crlf.txt"));
    const std::vector<std::string> expected = {"music/t0.wav", "music/t1.wav", "", "last"};
    EXPECT_EQ(player_.tracks(), expected);

    // This list exists only in the pak, so a successful load proves it was read from there. The
    // entry is stored with backslashes and found with forward slashes.
    ASSERT_TRUE(write_pak_archive(dir_.str() + "/music.pak", {{"data\\music\\packed.txt", text, 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir_.str() + "/music.pak"));
    PakInterface* previous = publish_pak_interface(&pak);
    bool loaded = player_.load_playlist("data/music/packed.txt");
    // The old interface is restored before the result is asserted: a failing ASSERT returns at
    // once and would leave the global pointer aimed at a destroyed local.
    publish_pak_interface(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(player_.tracks(), expected);
}

TEST_F(MusicPlayerTest, AnEmptyPlaylistOrSoundSwitchedOffStartsNothing)
{
    ASSERT_TRUE(player_.load_playlist("data/music/list.txt"));
    player_.play();
    int first = player_.current_music_id();
    ASSERT_NE(first, -1);
    dir_.write("data/music/empty.txt", "");
    ASSERT_TRUE(player_.load_playlist("data/music/empty.txt"));
    // Playing an empty list gives up the earlier track's id, yet the player still counts as
    // playing.
    player_.play();
    EXPECT_EQ(player_.current_music_id(), -1);
    EXPECT_TRUE(player_.is_playing());

    oxlin::kite::testing::reset_sound_api();
    make_manager(nullptr);
    MusicPlayer quiet;
    ASSERT_TRUE(quiet.load_playlist("data/music/list.txt"));
    quiet.play();
    EXPECT_TRUE(quiet.is_playing());
    EXPECT_EQ(quiet.current_music_id(), -1);
    // The list has three tracks, but none could start, so the index does not move to 0.
    EXPECT_EQ(quiet.current_index(), -1);
}

// The random order comes from the list's load, not from the moments the tracks end: the same seed gives the same
// order, and the player's draws leave the game's rand sequence as it was.
TEST_F(MusicPlayerTest, RandomModeIsSeededAtTheListsLoadAndLeavesTheGamesRandAlone)
{
    // The checks inside are EXPECT because ASSERT returns without a value and cannot be used in a
    // lambda that returns a vector.
    auto order = [this](unsigned seed) {
        // Seeding comes before the load, since the load draws the number that fixes the player's
        // order.
        srand(seed);
        EXPECT_TRUE(player_.load_playlist("data/music/list.txt"));
        player_.set_mode(1);
        EXPECT_EQ(player_.mode(), 1);
        std::vector<int> heard;
        player_.play();
        heard.push_back(player_.current_index());
        for (int i = 0; i < 11; ++i) {
            player_.next();
            heard.push_back(player_.current_index());
        }
        // The load took one number of the game's sequence; the tracks took none.
        const int game_next = rand();
        // Replays the game's sequence: after the same seed, one number is dropped for the load,
        // and the next must equal game_next. Had the twelve track choices used rand, the two would
        // be at different places in the sequence.
        srand(seed);
        rand();
        EXPECT_EQ(game_next, rand());
        return heard;
    };
    const std::vector<int> first = order(7);
    EXPECT_EQ(order(7), first);
    EXPECT_NE(std::count(first.begin(), first.end(), first.front()), static_cast<long>(first.size()))
        << "twelve draws of three tracks all alike";
    for (int index : first) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 3);
    }
    // In mode 2, next starts no track, so there is no music id afterwards.
    player_.set_mode(2);
    player_.next();
    EXPECT_EQ(player_.current_music_id(), -1);
}

TEST_F(MusicPlayerTest, UpdateUnloadsFinishedFadeOuts)
{
    // These tones are far longer than the others, so the first track falls silent through its fade
    // and not by reaching its end.
    write_tone("music/long0.wav", 3000);
    write_tone("music/long1.wav", 3000);
    dir_.write("data/music/long.txt", "music/long0.wav\nmusic/long1.wav\n");
    ASSERT_TRUE(player_.load_playlist("data/music/long.txt"));
    player_.set_fade_out_speed(0.1);
    player_.play();
    int first = player_.current_music_id();
    player_.next();
    // The old track is still fading while the new one plays, so two channels are open.
    EXPECT_EQ(platform::testing::bass_channel_count(), 2);
    EXPECT_TRUE(oxlin::kite::is_music_playing(first));
    // Eleven updates at a speed of 0.1 add up to 1.1, one step more than a full fade of 1.0 needs,
    // which leaves room for rounding.
    for (int i = 0; i < 11; ++i)
        music_->Update();
    EXPECT_FALSE(oxlin::kite::is_music_playing(first));
    // The fade itself runs in the music manager; the player's own update then releases the silent
    // track, leaving one channel.
    player_.update();
    EXPECT_EQ(platform::testing::bass_channel_count(), 1);
}

TEST_F(MusicPlayerTest, BlankAndMissingTracksArePassedOver)
{
    dir_.write("data/music/gaps.txt", "music/t0.wav\n\nmusic/missing.wav\nmusic/t1.wav\n");
    ASSERT_TRUE(player_.load_playlist("data/music/gaps.txt"));
    player_.play();
    EXPECT_EQ(player_.current_index(), 0);
    finish_track(player_);
    // Index 1 is the blank line and index 2 the missing file, so the track after 0 is 3.
    EXPECT_EQ(player_.current_index(), 3);
    EXPECT_NE(player_.current_music_id(), -1);
    dir_.write("data/music/bad.txt", "\nmusic/missing.wav\n");
    ASSERT_TRUE(player_.load_playlist("data/music/bad.txt"));
    player_.next(); // once round the list, then silence
    EXPECT_EQ(player_.current_music_id(), -1);
}

} // namespace
