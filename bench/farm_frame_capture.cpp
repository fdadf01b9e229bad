// Captures the draw list of one farm-day frame of the first recorded session, for the farm-frame benchmark
// (d3d_frame_farm.cpp): the real program plays session 1's script on the recording Direct3D device, as the
// recorded playthrough does, and at the chosen frame of the farm day the widget tree is drawn once more into the
// device with its call log cleared first. What the log then holds is the frame: every state set, texture bound
// and draw made, with the draws' vertices. The device's states as the frame found them are read first, and the
// pixels of every texture the frame binds are read from the device's CPU copies.
//
//   farm_frame_capture --out=<folder> [--frame=<n>]
//
// The folder gets frame.txt (the list, described in d3d_frame_farm.h), vertices.bin and one PNG per texture.
// The program lays out its own run folder (program/ linked from the build's, home/ a fresh per-user root) under
// the temporary folder and starts itself again there, as the playthrough runner does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "bench/d3d_frame_farm.h"
#include "d3d/device/device.h"
#include "game/app/brackenfold_app.h"
#include "game/app/program.h"
#include "platform/core/command_line_testing.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/d3d/null/null_testing.h"
#include "tests/game/playthrough/driver.h"
#include "tests/game/playthrough/scripts.h"

namespace fs = std::filesystem;
using namespace oxlin::brackenfold::playthrough;
namespace farm = bench::farm_frame;

namespace {

constexpr const char* farm_day_screen = "root/game_screen";

// The number after "<method>(" and each ", " of a call's text: its arguments; objects ("#12") by their number.
std::vector<long long> arguments(const std::string& text)
{
    std::vector<long long> out;
    std::size_t at = text.find('(');
    while (at != std::string::npos && at + 1 < text.size()) {
        const char* p = text.c_str() + at + 1;
        while (*p == ' ' || *p == '#' || *p == '{')
            ++p;
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (end != p)
            out.push_back(v);
        else if (std::strncmp(p, "null", 4) == 0)
            out.push_back(0);
        at = text.find_first_of(",(", at + 1);
    }
    return out;
}

// The textures the interface holds, by the number the call log gives them.
std::map<unsigned, IDirect3DTexture9*> live_textures(Kite::D3DInterface& d3d)
{
    std::map<unsigned, IDirect3DTexture9*> out;
    for (Kite::MemoryImage* image : d3d.mTexturedImages)
        if (image->mTextureData != nullptr)
            for (const Kite::TextureTile& tile : image->mTextureData->mTiles)
                if (tile.mTexture != nullptr)
                    out[platform::d3d::testing::object_id(tile.mTexture)] = tile.mTexture;
    for (Kite::RTImage* image : d3d.mRenderTargetImages)
        if (image->mTextureData != nullptr)
            for (const Kite::TextureTile& tile : image->mTextureData->mTiles)
                if (tile.mTexture != nullptr)
                    out[platform::d3d::testing::object_id(tile.mTexture)] = tile.mTexture;
    return out;
}

// Level 0 of a texture as 0xAARRGGBB, read through a lock (the recording device keeps CPU copies).
bool texture_pixels(IDirect3DTexture9* texture, int& w, int& h, std::vector<std::uint32_t>& argb)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)))
        return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return false;
    w = static_cast<int>(desc.Width);
    h = static_cast<int>(desc.Height);
    argb.resize(static_cast<std::size_t>(w) * h);
    const UINT bytes = platform::d3d::gl::stored_pixel_bytes(desc.Format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb[static_cast<std::size_t>(y) * w + x] =
                platform::d3d::gl::load_argb(desc.Format, static_cast<const std::uint8_t*>(locked.pBits) +
                                                              static_cast<std::ptrdiff_t>(y) * locked.Pitch +
                                                              static_cast<std::ptrdiff_t>(x) * bytes);
    texture->UnlockRect(0);
    return bytes != 0;
}

bool write_png(const fs::path& file, const std::vector<std::uint32_t>& pixels, int width, int height)
{
    ImageLib::Image png;
    png.width = width;
    png.height = height;
    png.pixels = new std::uint32_t[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), png.pixels);
    return ImageLib::WritePNGImage(file.string(), png);
}

// Draws the frame once more into the recording device and writes what it did; the error, or empty.
std::string capture(const fs::path& out)
{
    oxlin::brackenfold::App* app = oxlin::brackenfold::App::instance();
    Kite::D3DInterface* d3d = app->mD3DInterface;
    IDirect3DDevice9* device = d3d->GetDevice()->get_direct3d_device();
    farm::Frame frame;
    frame.width = d3d->mWidth;
    frame.height = d3d->mHeight;
    // The states as the frame finds them.
    for (DWORD s : farm::render_states()) {
        DWORD v = 0;
        if (SUCCEEDED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v)))
            frame.start.push_back({farm::Op::render_state, {static_cast<long long>(s), v}});
    }
    for (DWORD stage = 0; stage < 2; ++stage) {
        for (DWORD s : farm::stage_states()) {
            DWORD v = 0;
            if (SUCCEEDED(device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &v)))
                frame.start.push_back({farm::Op::stage_state, {stage, static_cast<long long>(s), v}});
        }
        for (DWORD s : farm::sampler_states()) {
            DWORD v = 0;
            if (SUCCEEDED(device->GetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s), &v)))
                frame.start.push_back({farm::Op::sampler_state, {stage, static_cast<long long>(s), v}});
        }
    }
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    frame.start.push_back({farm::Op::fvf, {fvf}});
    RECT scissor{};
    device->GetScissorRect(&scissor);
    frame.start.push_back({farm::Op::scissor, {scissor.left, scissor.top, scissor.right, scissor.bottom}});
    for (DWORD stage = 0; stage < 2; ++stage) {
        IDirect3DBaseTexture9* t = nullptr;
        device->GetTexture(stage, &t);
        frame.start.push_back({farm::Op::texture, {stage, platform::d3d::testing::object_id(t)}});
        if (t != nullptr)
            t->Release();
    }

    platform::d3d::testing::clear_calls();
    app->mWidgetManager->MarkAllDirty();
    app->mWidgetManager->DrawScreen();
    const std::vector<platform::d3d::testing::Call> calls = platform::d3d::testing::calls();
    platform::d3d::testing::clear_calls();

    std::set<std::string> unknown;
    for (const platform::d3d::testing::Call& call : calls) {
        const std::vector<long long> a = arguments(call.text);
        const std::string& m = call.method;
        if (m == "SetRenderState" && a.size() >= 2)
            frame.ops.push_back({farm::Op::render_state, {a[0], a[1]}});
        else if (m == "SetTextureStageState" && a.size() >= 3)
            frame.ops.push_back({farm::Op::stage_state, {a[0], a[1], a[2]}});
        else if (m == "SetSamplerState" && a.size() >= 3)
            frame.ops.push_back({farm::Op::sampler_state, {a[0], a[1], a[2]}});
        else if (m == "SetTexture" && a.size() >= 2)
            frame.ops.push_back({farm::Op::texture, {a[0], a[1]}});
        else if (m == "SetFVF" && !a.empty())
            frame.ops.push_back({farm::Op::fvf, {a[0]}});
        else if (m == "SetScissorRect" && a.size() >= 4)
            frame.ops.push_back({farm::Op::scissor, {a[0], a[1], a[2], a[3]}});
        else if ((m == "DrawPrimitiveUP" || m == "DrawPrimitive") && a.size() >= 2 && !call.vertices.empty()) {
            const long long count = m == "DrawPrimitiveUP" ? a[1] : a[2];
            frame.ops.push_back({farm::Op::draw,
                                 {a[0], count, call.stride, static_cast<long long>(frame.vertices.size()),
                                  static_cast<long long>(call.vertices.size())}});
            frame.vertices.insert(frame.vertices.end(), call.vertices.begin(), call.vertices.end());
        } else if (m.rfind("Get", 0) != 0 && m != "BeginScene" && m != "EndScene" && m != "SetViewport" &&
                   m != "SetStreamSource")
            unknown.insert(call.text);
    }
    for (const std::string& text : unknown)
        std::cerr << "farm_frame_capture: left out: " << text << std::endl;

    // The textures the frame binds, by the log's numbers.
    const std::map<unsigned, IDirect3DTexture9*> textures = live_textures(*d3d);
    std::set<unsigned> used;
    for (const std::vector<farm::Op>* list : {&frame.start, &frame.ops})
        for (const farm::Op& op : *list)
            if (op.kind == farm::Op::texture && op.args[1] != 0)
                used.insert(static_cast<unsigned>(op.args[1]));
    fs::create_directories(out);
    for (unsigned id : used) {
        const auto it = textures.find(id);
        int w = 0, h = 0;
        std::vector<std::uint32_t> argb;
        if (it == textures.end() || !texture_pixels(it->second, w, h, argb))
            return "texture #" + std::to_string(id) + " of the frame cannot be read";
        const std::string name = "texture-" + std::to_string(id) + ".png";
        if (!write_png(out / name, argb, w, h))
            return "cannot write " + (out / name).string();
        frame.textures.push_back({id, name});
    }
    return farm::write(frame, out);
}

fs::path self_path() { return fs::read_symlink("/proc/self/exe"); }

// The run folder, then the program again from it.
int stage(char** argv)
{
    const fs::path run = fs::temp_directory_path() / ("farm_frame_capture." + std::to_string(getpid()));
    fs::remove_all(run);
    fs::create_directories(run / "program");
    fs::create_directories(run / "home");
    for (const auto& entry : fs::directory_iterator(OX_BIN_DIR)) {
        std::error_code linked;
        fs::create_symlink(entry.path(), run / "program" / entry.path().filename(), linked);
    }
    const fs::path self = run / "program" / "farm_frame_capture";
    fs::copy_file(self_path(), self);
    const std::string home = (run / "home").string();
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("BRACKENFOLD_AUDIO", "null", 1);
    setenv("BRACKENFOLD_D3D", "null", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("OX_FARM_CAPTURE_STAGED", "1", 1);
    execv(self.c_str(), argv);
    std::cerr << "cannot start " << self << ": " << std::strerror(errno) << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out;
    int wanted = 3000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--out=", 6) == 0)
            out = fs::absolute(argv[i] + 6);
        else if (std::strncmp(argv[i], "--frame=", 8) == 0)
            wanted = std::atoi(argv[i] + 8);
    }
    if (out.empty() || wanted < 1) {
        std::cerr << "usage: farm_frame_capture --out=<folder> [--frame=<n>]" << std::endl;
        return 2;
    }
    if (std::getenv("OX_FARM_CAPTURE_STAGED") == nullptr) {
        // The folder is given before the start again: relative to where the capture was asked for.
        std::string arg = "--out=" + out.string();
        std::vector<char*> args(argv, argv + argc);
        for (char*& a : args)
            if (std::strncmp(a, "--out=", 6) == 0)
                a = arg.data();
        args.push_back(nullptr);
        return stage(args.data());
    }
    const std::string home = std::getenv("HOME");
    platform::testing::set_command_line_arguments(
        std::vector<std::string>{"brackenfold", "-record", "-demofile=" + home + "/session.dmo"});
    Driver driver(Driver::Mode::record, home + "/shots");
    build_session(1, {}, driver);
    int farm_frames = 0;
    std::string error = "the farm day ended before its frame " + std::to_string(wanted);
    driver.set_frame_observer([&](int) {
        if (Driver::top_screen() != farm_day_screen || ++farm_frames != wanted)
            return;
        error = capture(out);
        std::cerr << "farm_frame_capture: " << (error.empty() ? "frame written to " + out.string() : error)
                  << std::endl;
        // Nothing after the frame is wanted; the run's own ending would take minutes.
        std::_Exit(error.empty() ? 0 : 1);
    });
    driver.install();
    oxlin::brackenfold::run_game(nullptr);
    driver.remove();
    std::cerr << "farm_frame_capture: " << error << std::endl;
    return 1;
}
