#pragma once
// A texture map: the texture slot of a material (every material has two, drawn on texture stages 0 and 1).
//
// A map names its texture by file name. When the animation's textures are loaded it resolves that name to a video
// (a ".ogv" or ".ivf" file of the same name beside it, played in step with the animation's clock by a
// MapVideoTextureController the map attaches to itself), to a list of frames (each an image from the texture
// cache, one of them current), or to a single image from the cache. It also carries the wrap flags, the texture
// matrix the texture transformation controllers set, and its own controller list.
//
// Copying a map copies its controllers (new ones, driving the copy) and shares its images, a video included;
// assigning a map shares the controllers themselves, as assigning a material or an object does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/keys/controller.h"
#include "appframework/image/image.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d {

class AnimationLoaderBase;

struct MapFrame {
    std::string name;                // the image's file name, looked up in the texture cache
    float uv[4] = {0, 0, 0, 0};      // left, top, right, bottom in texture coordinates
    std::int32_t offset[2] = {0, 0}; // where the frame's sprite is placed
    std::int32_t size[2] = {0, 0};   // the sprite's width and height; (0, 0) is the whole image
};

class Map : public g::ControlledObj {
public:
    Map() = default;
    Map(const Map& other) = default;
    // Shares the other's controllers (none is copied, no target changes) and copies every other field.
    Map& operator=(const Map& other);
    ~Map() override = default;

    // Resolves the texture: drops the name's extension, looks for folder + name + ".ogv", then ".ivf" (folder is
    // put in front unchanged), then makes the video, the frame images or the single image. A video is made only
    // when the video images are installed; otherwise the still image of the name is loaded. What opening the
    // video raises passes out.
    void load_texture(AnimationLoaderBase* loader, const std::string& folder, int flags);
    // Takes the image when the map has no frame list and name equals the texture name, with or without its
    // extension, in ASCII lower case.
    bool set_texture(const std::string& name, std::shared_ptr<Kite::Image> image);
    // Shows frame index; an index outside frames (negative ones included) is ignored.
    void set_frame(std::int32_t index);
    void set_image(std::shared_ptr<Kite::Image> image) { image_ = std::move(image); }
    void set_texture_matrix(const math::Matrix4& matrix) { texture_matrix_ = matrix; }
    const math::Matrix4& texture_matrix() const { return texture_matrix_; }
    // The video (when there is one already) and the videos made later carry the image's alpha.
    void enable_video_alpha();
    // Replaces the map's video controller by a new one with the window [0, duration], looping when loop is set;
    // nothing when the image is no video.
    void create_video_controller(bool loop);

    void set_texture_name(const std::string& name) { texture_name_ = name; }
    void clear_frame_records() { frame_records_.clear(); }
    void set_frame_records(std::vector<MapFrame> records) { frame_records_ = std::move(records); }
    // Appends a frame record with that name and every number 0.
    void add_frame_record(const std::string& name);
    void set_wrap(bool wrap_u, bool wrap_v)
    {
        wrap_u_ = wrap_u;
        wrap_v_ = wrap_v;
    }

    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    const std::vector<std::shared_ptr<Kite::Image>>& frames() const { return frames_; }
    const std::vector<MapFrame>& frame_records() const { return frame_records_; }
    std::int32_t frame_index() const { return frame_index_; }
    bool wrap_u() const { return wrap_u_; }
    bool wrap_v() const { return wrap_v_; }
    bool video_alpha() const { return video_alpha_; }
    const std::string& texture_name() const { return texture_name_; }
    const std::string& video_file() const { return video_file_; }
    const std::string& folder() const { return folder_; }

    // The map itself and its two names with their terminators.
    std::int32_t memory_size() const;

    friend io::IStream& read_map(io::IStream& stream, Map& map);

private:
    std::string texture_name_;
    std::string video_file_;
    std::vector<MapFrame> frame_records_;
    std::vector<std::shared_ptr<Kite::Image>> frames_;
    std::shared_ptr<Kite::Image> image_;
    std::string folder_;
    std::int32_t frame_index_ = 0;
    bool wrap_v_ = true;
    bool wrap_u_ = true;
    bool video_alpha_ = false;
    math::Matrix4 texture_matrix_;
};

// Reads a map record: int32 version, the texture name, the frame list (version 2 on) or name list, the wrap flags
// (version 1 on, wrap_u first; both true before), then the controller list. The lists stop at the first record
// the stream cannot give.
io::IStream& read_map(io::IStream& stream, Map& map);

// Hands the animation's own time to the video of the map it belongs to; the window, the enabled flag and the
// local time play no part. Attached to anything but a map it does nothing.
class MapVideoTextureController : public g::Controller {
public:
    void update(float t) override;
};

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::Map, "class oxlin::kite::a3d::Map")
OX_FACTORY_NAME(oxlin::kite::a3d::MapVideoTextureController, "class oxlin::kite::a3d::MapVideoTextureController")
