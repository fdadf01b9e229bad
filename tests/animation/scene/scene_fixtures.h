#pragma once
// Shared by the scene tests: record bytes, streams over them, a fake video image with its installer, a loader that
// records its paths, and the factories the streams and copies of these tests name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/scene/texture_cache.h"
#include "animation/scene/video_textures.h"
#include "appframework/image/memory_image.h"
#include "oxlin/io/stream.h"

namespace scene_test {

// Little-endian record bytes, built field by field.
class Bytes {
public:
    Bytes& i32(std::int32_t v) { return raw(v); }
    Bytes& u32(std::uint32_t v) { return raw(v); }
    Bytes& u16(std::uint16_t v) { return raw(v); }
    Bytes& u8(std::uint8_t v) { return raw(v); }
    Bytes& f32(float v) { return raw(v); }
    Bytes& str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        text_ += s;
        return *this;
    }
    Bytes& bytes(const std::string& s)
    {
        text_ += s;
        return *this;
    }
    // A vertex record: an unused int32, x, y, z, u, v, colour.
    Bytes& vertex(float x, float y, float z, float u = 0, float v = 0, std::uint32_t color = 0)
    {
        return i32(0).f32(x).f32(y).f32(z).f32(u).f32(v).u32(color);
    }
    // A null object record and an empty controller list.
    Bytes& null_object() { return u32(0xFFFFFF01u).u32(0).u32(0); }
    Bytes& no_controllers() { return u32(0); }
    // A controller record of the current form, enabled, looping over [start, end].
    Bytes& controller(float start = 0, float end = 1)
    {
        u16(0xFF02).u8(1).u8(0).null_object();
        return i32(1).f32(start).f32(end).f32(0).f32(1);
    }
    const std::string& str() const { return text_; }

private:
    template <class T>
    Bytes& raw(T v)
    {
        char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        text_.append(b, sizeof v);
        return *this;
    }
    std::string text_;
};

struct Input {
    explicit Input(const std::string& bytes) : buffer(bytes) { stream.init(&buffer); }
    explicit Input(const Bytes& bytes) : Input(bytes.str()) {}
    // Bytes not read yet.
    std::int64_t left()
    {
        const auto at = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        return static_cast<std::int64_t>(buffer.str().size()) - static_cast<std::int64_t>(at);
    }
    std::stringbuf buffer;
    oxlin::io::IStream stream;
};

struct Output {
    Output() { stream.init(&buffer); }
    std::string bytes() const { return buffer.str(); }
    std::stringbuf buffer;
    oxlin::io::OStream stream;
};

// A video image that records what it is told and has a set duration.
class FakeVideo : public Kite::MemoryImage {
public:
    explicit FakeVideo(oxlin::kite::a3d::VideoKind k) : kind(k) {}
    oxlin::kite::a3d::VideoKind kind;
    int play_mode = 1;
    bool alpha_only = false;
    std::string opened;
    std::vector<float> times;
    float duration = 2.5f;
};

// Makes FakeVideos while installed.
class FakeVideos : public oxlin::kite::a3d::VideoTextures {
public:
    FakeVideos() { previous_ = oxlin::kite::a3d::set_video_textures(this); }
    ~FakeVideos() override { oxlin::kite::a3d::set_video_textures(previous_); }

    std::shared_ptr<Kite::Image> make(oxlin::kite::a3d::VideoKind kind) override
    {
        return std::make_shared<FakeVideo>(kind);
    }
    bool is_video(Kite::Image& image) override { return dynamic_cast<FakeVideo*>(&image) != nullptr; }
    void set_play_mode(Kite::Image& video, int mode) override { of(video).play_mode = mode; }
    void set_alpha_only(Kite::Image& video, bool alpha_only) override { of(video).alpha_only = alpha_only; }
    void OpenVideo(Kite::Image& video, const std::string& path) override { of(video).opened = path; }
    float GetDuration(Kite::Image& video) override { return of(video).duration; }
    void set_time(Kite::Image& video, float t) override { of(video).times.push_back(t); }

private:
    static FakeVideo& of(Kite::Image& image) { return dynamic_cast<FakeVideo&>(image); }
    oxlin::kite::a3d::VideoTextures* previous_ = nullptr;
};

// Answers a fresh image for every path (none for the paths in missing) and remembers the paths asked for.
class RecordingLoader : public oxlin::kite::a3d::AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override
    {
        paths.push_back(path);
        for (const std::string& m : missing)
            if (m == path)
                return nullptr;
        auto image = std::make_shared<Kite::MemoryImage>();
        image->mPath = path;
        return image;
    }
    std::vector<std::string> paths;
    std::vector<std::string> missing;
};

} // namespace scene_test
