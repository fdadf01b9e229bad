// The frames of a run: the hash of each presented frame from the recording device's call log, the software
// shots, the device's frame compared with them, and the files a run writes.
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unordered_map>

#include "appframework/codecs/image_files.h"
#include "appframework/base/crit_sect_lock.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/image/graphics_testing.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/app/brackenfold_app.h"
#include "d3d/device/device.h"
#include "platform/d3d/null/null_testing.h"
#include "tests/game/playthrough/driver.h"
#include "tests/game/screens/support/render_target_readback.h"

namespace oxlin::brackenfold::playthrough {

namespace {

App* app() { return App::instance(); }

// FNV-1a, one value at a time.
struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void text(const std::string& s) { bytes(s.data(), s.size() + 1); }
    void number(std::uint64_t v) { bytes(&v, sizeof v); }
};

std::uint64_t text_hash(const std::string& text)
{
    Hash h;
    h.text(text);
    return h.value;
}

// The vertices of a draw, for the dump of a frame: two runs that differ only there show it.
std::uint64_t vertex_hash(const std::vector<std::uint8_t>& vertices)
{
    Hash h;
    h.bytes(vertices.data(), vertices.size());
    return h.value;
}

// Which setting a call makes: a render state, a stage's sampler or texture state, a stage's texture, a transform,
// a stream, a render target by its index; the others (viewport, scissor, shader, ...) are one setting each.
std::string state_key(const platform::d3d::testing::Call& call)
{
    int indices = 0;
    if (call.method == "SetSamplerState" || call.method == "SetTextureStageState")
        indices = 2;
    else if (call.method == "SetRenderState" || call.method == "SetTexture" || call.method == "SetTransform" ||
             call.method == "SetStreamSource" || call.method == "SetRenderTarget" || call.method == "SetLight" ||
             call.method == "LightEnable" || call.method == "SetClipPlane")
        indices = 1;
    std::size_t end = call.text.find('(');
    for (int i = 0; i < indices && end != std::string::npos; ++i)
        end = call.text.find(',', end + 1);
    return end == std::string::npos ? call.method : call.text.substr(0, end);
}

// The calls that say what a frame draws; making, filling, reading and dropping objects say nothing of it.
bool draws_something(const std::string& method)
{
    static const char* const left_out[] = {"Create",         "Get",
                                           "Check",          "Enum",
                                           "Texture::",      "Surface::",
                                           "VertexBuffer::", "UpdateTexture",
                                           "UpdateSurface",  "TestCooperativeLevel"};
    for (const char* prefix : left_out)
        if (method.rfind(prefix, 0) == 0)
            return false;
    return true;
}

// A picture of 0xAARRGGBB pixels as a PNG.
bool write_png(const std::filesystem::path& file, const std::uint32_t* pixels, int width, int height)
{
    ImageLib::Image png;
    png.width = width;
    png.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    png.pixels = new std::uint32_t[count];
    std::copy(pixels, pixels + count, png.pixels);
    return ImageLib::WritePNGImage(file.string(), png);
}

// What a picture held before a software shot: the shot draws the whole screen in memory, which restores every
// purged picture it shows and makes the software blitters' buffers for it, while the game draws on the device.
struct HeldBefore {
    bool purged = false;
    bool native_alpha = false;
    bool rl_alpha = false;
    bool rl_additive = false;
};

std::unordered_map<Kite::MemoryImage*, HeldBefore> held_before_shot(Kite::KiteAppBase& app)
{
    std::unordered_map<Kite::MemoryImage*, HeldBefore> held;
    Kite::CritSectLock lock(app.mD3DInterface->mCritSect);
    for (Kite::MemoryImage* image : app.mMemoryImageSet) {
        Kite::CritSectLock image_lock(image->mLock);
        held[image] = HeldBefore{!image->HasBits() && image->HasCompressedBits(), image->mNativeAlphaData != nullptr,
                                 image->mRLAlphaData != nullptr, image->mRLAdditiveData != nullptr};
    }
    return held;
}

// Gives back what the shot made, so that the run's memory stays the game's own: a picture that was purged and
// is unchanged since goes back to its compressed copy (which is still the picture), the buffers the shot derived
// go, and the heap's freed pages return to the system. The game makes them again, the same, if it draws them.
void give_back_after_shot(Kite::KiteAppBase& app, const std::unordered_map<Kite::MemoryImage*, HeldBefore>& held)
{
    {
        Kite::CritSectLock lock(app.mD3DInterface->mCritSect);
        for (Kite::MemoryImage* image : app.mMemoryImageSet) {
            const auto before = held.find(image);
            if (before == held.end())
                continue;
            if (before->second.purged && image->HasBits() && image->HasCompressedBits()) {
                // Purging sets the flag; what the picture asked for stays.
                const bool purge_after_texture = image->GetPurgeAfterTexture();
                image->PurgeBits();
                image->SetPurgeAfterTexture(purge_after_texture);
            }
            Kite::CritSectLock image_lock(image->mLock);
            if (!before->second.native_alpha)
                image->mNativeAlphaData.reset();
            if (!before->second.rl_alpha)
                image->mRLAlphaData.reset();
            if (!before->second.rl_additive)
                image->mRLAdditiveData.reset();
        }
    }
    malloc_trim(0);
}

} // namespace

std::string Driver::stable_ids(const std::string& text)
{
    // An object's number counts every object made before it, the loader threads' too: a call names the object
    // by the order in which the counted frames first used it instead.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#' || i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        const unsigned long id = std::stoul(text.substr(i + 1, end - i - 1));
        const auto [it, fresh] = first_use_.emplace(id, first_use_.size());
        out += "@" + std::to_string(it->second);
        i = end - 1;
    }
    return out;
}

void Driver::take_log()
{
    static const char* dump_at = std::getenv("OX_PLAYTHROUGH_DUMP_UPDATE");
    std::ofstream dump;
    if (dump_at != nullptr && std::atoi(dump_at) == last_update_)
        dump.open(shot_dir_.parent_path() / ("frame-" + shot_dir_.filename().string() + ".txt"), std::ios::app);
    for (const platform::d3d::testing::Call& call : platform::d3d::testing::calls()) {
        if (dump.is_open())
            dump << (cursor_part_ ? "(cursor) " : "") << call.text << " " << call.texture_hash << " "
                 << call.vertices.size() << " " << std::hex << vertex_hash(call.vertices) << std::dec << std::endl;
        if (call.method == "Present") {
            if (frame_open_ && last_counted_)
                frames_.push_back(Frame{last_update_, hash_});
            frame_open_ = false;
            cursor_part_ = false;
            hash_ = 0;
            continue;
        }
        if (!draws_something(call.method))
            continue;
        // The cursor's part, drawn as the cursor thread has it, is left out, and so are the frames not counted.
        if (!last_counted_ || cursor_part_)
            continue;
        // A setting is kept as the device keeps it: a frame counts what its draws use, not which settings it
        // made, as a texture made for a text sets itself at the first frame that draws it.
        if (call.method.rfind("Set", 0) == 0) {
            // The texture of a stage by what it holds, not by which object it is.
            const std::uint64_t value =
                call.method == "SetTexture" ? call.texture_hash : text_hash(stable_ids(call.text));
            auto [it, fresh] = state_.try_emplace(state_key(call), value);
            if (fresh || it->second != value) {
                it->second = value;
                state_hash_valid_ = false;
            }
            continue;
        }
        if (!state_hash_valid_) {
            Hash state;
            for (const auto& [key, value] : state_) {
                state.text(key);
                state.number(value);
            }
            state_hash_ = state.value;
            state_hash_valid_ = true;
        }
        Hash h;
        h.number(hash_);
        h.text(stable_ids(call.text));
        h.bytes(call.vertices.data(), call.vertices.size());
        h.number(state_hash_);
        hash_ = h.value;
        frame_open_ = true;
    }
    platform::d3d::testing::clear_calls();
}

void Driver::write_shot(const std::string& file)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return;
    const auto held = app()->mD3DInterface != nullptr ? held_before_shot(*app())
                                                      : std::unordered_map<Kite::MemoryImage*, HeldBefore>();
    Kite::MemoryImage image;
    image.Create(800, 600);
    image.Clear();
    // The software path names where it resampled a picture (stretched, scaled, rotated): the device filters and
    // places those pixels its own way, so the comparison with its frame leaves them out.
    std::vector<Kite::Rect> resampled;
    Kite::testing::set_resampled_draw_list(&resampled);
    {
        Kite::Graphics g(&image);
        app()->mWidgetManager->DrawWidgetsTo(&g);
    }
    Kite::testing::set_resampled_draw_list(nullptr);
    if (app()->mD3DInterface != nullptr)
        give_back_after_shot(*app(), held);
    std::filesystem::create_directories(shot_dir_);
    if (!write_png(shot_dir_ / file, image.GetBits(), image.GetWidth(), image.GetHeight()))
        std::cerr << "playthrough: could not write " << (shot_dir_ / file) << std::endl;
    // The shot's pixels are kept only for the device's frame to be compared with.
    if (!compare_device_)
        return;
    const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    last_shot_resampled_.assign(count, false);
    for (const Kite::Rect& r : resampled) {
        // One pixel more on each side: a filtered edge reaches its neighbours.
        const int x0 = std::max(0, r.x - 1);
        const int y0 = std::max(0, r.y - 1);
        const int x1 = std::min(image.GetWidth(), r.x + r.width + 1);
        const int y1 = std::min(image.GetHeight(), r.y + r.height + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                last_shot_resampled_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) +
                                     static_cast<std::size_t>(x)] = true;
    }
    last_shot_.assign(image.GetBits(), image.GetBits() + count);
}

void Driver::compare_device_frame(const std::string& name)
{
    Kite::D3DInterface* d3d = app()->mD3DInterface;
    IDirect3DDevice9* device =
        d3d != nullptr && d3d->GetDevice() != nullptr ? d3d->GetDevice()->get_direct3d_device() : nullptr;
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> frame = brackenfold::testing::read_back_render_target(device, width, height);
    if (width != 800 || height != 600 || last_shot_.size() != frame.size()) {
        device_differences_.push_back(name + ": the back buffer could not be read as 800 x 600");
        return;
    }
    // Within the blenders' rounding and the 16-bit textures the device may choose for opaque pictures (steps of
    // 8); the software shot has no alpha to compare.
    constexpr int channel_tolerance = 8;
    constexpr double pixel_share = 0.005;
    std::vector<std::uint32_t> difference(frame.size(), 0xFF000000u);
    std::size_t off = 0;
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i < last_shot_resampled_.size() && last_shot_resampled_[i]) {
            ++left_out;
            difference[i] = 0xFF000080u;
            continue;
        }
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((frame[i] >> shift) & 0xFF);
            const int b = static_cast<int>((last_shot_[i] >> shift) & 0xFF);
            if (std::abs(a - b) > channel_tolerance) {
                ++off;
                difference[i] = 0xFFFF0000u;
                break;
            }
        }
    }
    if (std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr)
        std::cerr << "playthrough: the device's frame of " << name << " has " << off << " pixels off, " << left_out
                  << " resampled ones left out" << std::endl;
    const bool verbose = std::getenv("OX_PLAYTHROUGH_VERBOSE") != nullptr;
    const bool same = static_cast<double>(off) <= pixel_share * static_cast<double>(frame.size());
    if (same && !verbose)
        return;
    if (!same)
        device_differences_.push_back(name + ": " + std::to_string(off) + " pixels differ from the software shot");
    // The back buffer's alpha says nothing of the picture.
    std::vector<std::uint32_t> opaque(frame);
    for (std::uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    write_png(shot_dir_ / (name + "-device.png"), opaque.data(), 800, 600);
    write_png(shot_dir_ / (name + "-difference.png"), difference.data(), 800, 600);
}

// ---- files of a run ---------------------------------------------------------------------------------------------

void write_frames(const std::filesystem::path& file, const std::vector<Frame>& frames)
{
    std::ofstream out(file);
    for (const Frame& f : frames)
        out << f.update << ' ' << std::hex << f.hash << std::dec << '\n';
}

std::vector<Frame> read_frames(const std::filesystem::path& file)
{
    std::vector<Frame> frames;
    std::ifstream in(file);
    Frame f;
    while (in >> f.update >> std::hex >> f.hash >> std::dec)
        frames.push_back(f);
    return frames;
}

void write_shots(const std::filesystem::path& file, const std::vector<Shot>& shots)
{
    std::ofstream out(file);
    for (const Shot& s : shots)
        out << s.update << ' ' << s.name << '\n';
}

std::vector<Shot> read_shots(const std::filesystem::path& file)
{
    std::vector<Shot> shots;
    std::ifstream in(file);
    Shot s;
    while (in >> s.update >> s.name)
        shots.push_back(s);
    return shots;
}

} // namespace oxlin::brackenfold::playthrough
