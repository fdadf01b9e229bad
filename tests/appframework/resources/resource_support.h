/*
 * Lets the resource tests load real files from disk while sounds and error reports stay in memory,
 * where a test can inspect them. The code under test asks TestHost for its registry, font host and
 * sound manager. The fixture installs that host as the global one and switches the current folder,
 * then undoes both at the end. Folder and global host belong to the whole process, so two such
 * fixtures must not be alive at once.
 */
#pragma once
// Shared pieces of the resource tests: an application host with a plain registry of its own, a sound manager
// that records what it is asked, and a fixture that makes a scratch folder the current folder (resource paths are
// relative, as the game names them) and writes PNG pictures, manifests and other files into it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/codecs/image_files.h"
#include "appframework/fonts/font_host.h"
#include "appframework/image/memory_image.h"
#include "appframework/resources/linked_textures.h"
#include "appframework/resources/resource_host.h"
#include "appframework/resources/resource_image.h"
#include "appframework/sound/sound_manager.h"
#include "resources/registry/resource_manager.h"
#include "tests/support/temp_dir.h"

namespace resource_test {

class FakeSoundManager : public Kite::SoundManager {
public:
    bool Initialized() override { return true; }
    int LoadSoundByPath(const std::string&) override { return -1; }
    bool LoadSound(unsigned id, const std::string& path) override
    {
        // Recorded ahead of the failure check, so loaded lists the attempts in order, failed ones
        // included. The failing set is matched against the exact path string passed in.
        loaded.push_back(path);
        if (failing.count(path) != 0)
            return false;
        sounds[id] = path;
        return true;
    }
    void ReleaseSound(unsigned id) override
    {
        // The id is noted even if no sound has it. Erasing the entry makes the id free again for
        // GetFreeSoundId.
        released.push_back(static_cast<int>(id));
        sounds.erase(id);
    }
    float GetSoundLength(int) override { return 0; }
    int GetSoundDataSize(int) override { return 0; }
    void SetVolume(double) override {}
    bool SetBaseVolume(unsigned id, double volume) override
    {
        base_volumes[id] = volume;
        return true;
    }
    bool SetBasePan(unsigned id, int pan) override
    {
        base_pans[id] = pan;
        return true;
    }
    Kite::SoundInstance* GetSoundInstance(unsigned) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1; }
    void SetMasterVolume(double) override {}
    void Update() override {}
    void Reserved() override {}
    void SetCooperativeWindow(HWND, bool) override {}
    void StopAllSounds() override {}
    int GetFreeSoundId() override
    {
        if (out_of_ids)
            return -1;
        // An id is free when sounds has no entry for it, so the lowest released id is handed out
        // again. With ids 0 to 511 taken the result is -1.
        for (int id = 0; id < 512; ++id) {
            if (sounds.count(static_cast<unsigned>(id)) == 0)
                return id;
        }
        return -1;
    }
    int GetNumSounds() override { return static_cast<int>(sounds.size()); }
    void GetChannelStats(int*, int*, int*) override {}

    bool out_of_ids = false;
    std::set<std::string> failing;
    std::map<unsigned, std::string> sounds;
    std::vector<std::string> loaded;
    std::vector<int> released;
    // ReleaseSound does not clear this map or base_pans, so a missing key means that no value was
    // ever set for that id.
    std::map<unsigned, double> base_volumes;
    std::map<unsigned, int> base_pans;
};

// Glyph images through the resource registry; error reports kept instead of shown.
class RecordingFontHost : public Kite::FontHost {
public:
    std::shared_ptr<Kite::Image> GetImageByPath(const std::string& path, bool) override
    {
        return Kite::load_image_resource(path);
    }
    void ShowErrorMessage(const std::string& text) override { errors.push_back(text); }
    HWND GetMainWindow() override { return nullptr; }
    Kite::MemoryImageHost* GetMemoryImageHost() override { return &image_host; }

    Kite::BasicMemoryImageHost image_host;
    std::vector<std::string> errors;
};

class TestHost : public Kite::ResourceHost {
public:
    TestHost() { Kite::RegisterKiteResourceLoaders(registry); }
    oxlin::resources::ResourceManager* GetResourceRegistry() override { return &registry; }
    bool GetPurgeImageBits() override { return purge; }
    Kite::SoundManager* GetSoundManager() override { return sound_manager; }
    // The same image host serves the manifest's images and the font host.
    Kite::MemoryImageHost* GetMemoryImageHost() override { return &font_host.image_host; }
    Kite::FontHost* GetFontHost() override { return &font_host; }

    oxlin::resources::ResourceManager registry;
    RecordingFontHost font_host;
    bool purge = false;
    // Borrowed, and null until a test sets it; the object has to outlive the managers that use
    // this host.
    Kite::SoundManager* sound_manager = nullptr;
};

class ResourceFixture : public ::testing::Test {
protected:
    ResourceFixture() : previous_folder_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.path());
        Kite::SetGlobalResourceHost(&host);
        Kite::GetLinkedTextureRegistry().clear();
    }
    // This body runs after a derived fixture's members are gone but before dir and host are, so
    // the host is still global while a manager is destroyed, and the process has left the scratch
    // folder before dir goes.
    ~ResourceFixture() override
    {
        Kite::GetLinkedTextureRegistry().clear();
        Kite::SetGlobalResourceHost(nullptr);
        std::filesystem::current_path(previous_folder_);
    }

    // A picture of one colour, or of the colour with each pixel's x in the blue byte when gradient is set.
    static std::string png_bytes(int width, int height, std::uint32_t colour, bool gradient = false)
    {
        // A folder of its own keeps p.png out of dir, among whose files a test might otherwise
        // meet it.
        ox_test::TempDir scratch;
        ImageLib::Image picture;
        picture.width = width;
        picture.height = height;
        picture.pixels = new std::uint32_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)];
        for (int y = 0; y < height; ++y) {
            // With a gradient, colour 0xFF336699 at x = 3 gives 0xFF336603. From x = 256 on the OR
            // would reach the green byte, so gradients suit widths up to 256.
            for (int x = 0; x < width; ++x)
                picture.pixels[y * width + x] =
                    gradient ? (colour & 0xFFFFFF00u) | static_cast<std::uint32_t>(x) : colour;
        }
        const std::string path = (scratch.path() / "p.png").string();
        EXPECT_TRUE(ImageLib::WritePNGImage(path, picture));
        return scratch.read("p.png");
    }

    void write_png(const std::string& relative, int width, int height, std::uint32_t colour = 0xFF336699u,
                   bool gradient = false)
    {
        dir.write(relative, png_bytes(width, height, colour, gradient));
    }

    // A manifest of one group "g" (lines 1 and 2 open it), the lines given, and the closing lines.
    std::string group_manifest(const std::vector<std::string>& lines, const std::string& name = "x.xml")
    {
        // The entry at index i lands on line i + 3 as long as each earlier entry is a single line;
        // tests derive their expected line numbers from this.
        std::string text = "<ResourceManifest>\n<Resources id=\"g\">\n";
        for (const std::string& line : lines)
            text += line + "\n";
        text += "</Resources>\n</ResourceManifest>\n";
        dir.write(name, text);
        return name;
    }

    ox_test::TempDir dir;
    TestHost host;

private:
    std::filesystem::path previous_folder_;
};

} // namespace resource_test
