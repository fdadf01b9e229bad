/*
 * Turns a map's texture name into the image that is drawn, and reads map records. read_map fills
 * the names, frame records, wrap flags and controllers; load_texture then chooses between frames,
 * a video and a still image and sets image_. set_frame switches image_ among the loaded frames,
 * while a MapVideoTextureController passes the time to a video. The frames and the video
 * controller therefore exist only after the textures are loaded.
 */
#include "animation/scene/map.h"

#include <iterator>

#include "animation/scene/texture_cache.h"
#include "animation/scene/video_textures.h"
#include "appframework/pak/pak_interface.h"
#include "platform/core/case_folding.h"
#include "platform/win32.h"

namespace oxlin::kite::a3d {

namespace {

// An installed pak interface answers alone; the direct disk query is made only without one, and
// there a directory counts as existing too.
bool file_exists(const std::string& path)
{
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(path.c_str());
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One frame record: kind, name, uv, size, offset (size before offset), and 16 bytes more for kind 1.
bool read_frame_record(io::IStream& stream, MapFrame& frame)
{
    std::int32_t kind = 0;
    stream.read_pod(kind);
    io::read_string(stream, frame.name);
    for (float& value : frame.uv)
        stream.read_pod(value);
    stream.read_pod(frame.size[0]).read_pod(frame.size[1]);
    stream.read_pod(frame.offset[0]).read_pod(frame.offset[1]);
    // The extra bytes are read only to bring the stream to the start of the next record; their
    // content is dropped.
    if (kind == 1) {
        unsigned char extra[16];
        stream.read_guarded(extra, sizeof extra);
    }
    return stream.good();
}

} // namespace

Map& Map::operator=(const Map& other)
{
    if (this == &other)
        return *this;
    io::Object::operator=(other);
    controllers_ = other.controllers_;
    texture_name_ = other.texture_name_;
    video_file_ = other.video_file_;
    frame_records_ = other.frame_records_;
    frames_ = other.frames_;
    image_ = other.image_;
    folder_ = other.folder_;
    frame_index_ = other.frame_index_;
    wrap_v_ = other.wrap_v_;
    wrap_u_ = other.wrap_u_;
    video_alpha_ = other.video_alpha_;
    texture_matrix_ = other.texture_matrix_;
    return *this;
}

void Map::load_texture(AnimationLoaderBase* loader, const std::string& folder, int flags)
{
    DefaultAnimationLoader default_loader;
    AnimationLoaderBase& images = loader != nullptr ? *loader : default_loader;

    folder_ = folder;
    // Only the last extension goes: "wall.old.tga" becomes "wall.old". The shortened name stays in
    // texture_name_ and serves for the video files and the still image alike.
    const std::size_t dot = texture_name_.rfind('.');
    if (dot != std::string::npos)
        texture_name_.erase(dot);

    // The ".ogv" file wins when both exist.
    if (file_exists(folder + texture_name_ + ".ogv"))
        video_file_ = texture_name_ + ".ogv";
    else if (file_exists(folder + texture_name_ + ".ivf"))
        video_file_ = texture_name_ + ".ivf";

    // A frame list takes precedence over a video found above. frames_ runs parallel to
    // frame_records_, so an index means the same entry in both, and the first frame is shown at
    // once.
    if (!frame_records_.empty()) {
        frames_.resize(frame_records_.size());
        for (std::size_t i = 0; i < frame_records_.size(); ++i)
            frames_[i] = TextureCache::instance().get(frame_records_[i].name, folder, images, flags);
        image_ = frames_[0];
        return;
    }

    if (!video_file_.empty()) {
        VideoTextures* videos = video_textures();
        std::shared_ptr<Kite::Image> video;
        if (videos != nullptr) {
            if (video_file_.find(".ogv") != std::string::npos)
                video = videos->make(VideoKind::theora);
            else if (video_file_.find(".ivf") != std::string::npos)
                video = videos->make(VideoKind::vp8);
        }
        if (video) {
            image_ = video;
            // The name is lowered first, so "Fire_LOOP.ogv" loops as well.
            const bool loop = platform::ascii_lower(video_file_).find("_loop") != std::string::npos;
            if (loop)
                videos->set_play_mode(*video, 3);
            videos->set_alpha_only(*video, video_alpha_);
            videos->OpenVideo(*video, folder + video_file_);
            // Comes last because it reads image_, set above, and asks the opened video for its
            // duration.
            create_video_controller(loop);
            return;
        }
        // Without the video images the still picture of the name stands in.
    }
    if (!texture_name_.empty())
        image_ = TextureCache::instance().get(texture_name_, folder, images, flags);
}

bool Map::set_texture(const std::string& name, std::shared_ptr<Kite::Image> image)
{
    if (!frame_records_.empty())
        return false;
    // Both names are lowered, and then only the map's own name is tried without its extension: a
    // map named "Wall.tga" takes "wall.tga" and "WALL".
    const std::string wanted = platform::ascii_lower(name);
    const std::string own = platform::ascii_lower(texture_name_);
    bool same = wanted == own;
    if (!same) {
        const std::size_t dot = own.rfind('.');
        same = dot != std::string::npos && wanted == own.substr(0, dot);
    }
    if (same)
        image_ = std::move(image);
    return same;
}

void Map::set_frame(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= frames_.size())
        return;
    // Index and image change together, so a rejected index leaves the current frame showing.
    frame_index_ = index;
    image_ = frames_[static_cast<std::size_t>(index)];
}

void Map::enable_video_alpha()
{
    if (is_video_image(image_.get()))
        video_textures()->set_alpha_only(*image_, true);
    // Remembered even when there is no video yet: load_texture hands the flag to the video it
    // makes. Material's constructor relies on this for its second map.
    video_alpha_ = true;
}

void Map::create_video_controller(bool loop)
{
    if (!is_video_image(image_.get()))
        return;
    for (const boost::shared_ptr<g::Controller>& c : controllers_)
        if (dynamic_cast<MapVideoTextureController*>(c.get())) {
            // Removing changes the list being walked, so the loop has to end here. One removal is
            // enough as long as video controllers are added through this method.
            remove_controller(c.get());
            break;
        }
    boost::shared_ptr<g::Controller> controller(new MapVideoTextureController);
    controller->set_start_time(0);
    controller->set_end_time(video_textures()->GetDuration(*image_));
    controller->set_loop_mode(loop ? 1 : 0);
    add_controller(controller);
}

void Map::add_frame_record(const std::string& name)
{
    MapFrame frame;
    frame.name = name;
    frame_records_.push_back(std::move(frame));
}

// An estimate: frame records, images, the folder and controllers are not added. With the name
// "wall" and no video file it is sizeof(Map) + 5 + 1.
std::int32_t Map::memory_size() const
{
    return static_cast<std::int32_t>(sizeof(Map) + texture_name_.size() + 1 + video_file_.size() + 1);
}

io::IStream& read_map(io::IStream& stream, Map& map)
{
    std::int32_t version = 0;
    stream.read_pod(version);
    io::read_string(stream, map.texture_name_);

    if (version >= 2)
        map.frame_records_.clear();
    std::uint32_t count = 0;
    if (io::read_count(stream, count)) {
        // One record at a time: a count from a file reserves nothing and ends with the data.
        for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
            MapFrame frame;
            if (version >= 2) {
                if (!read_frame_record(stream, frame))
                    break;
            } else {
                // Older lists hold bare names; uv, offset and size keep their zeros.
                io::read_string(stream, frame.name);
                if (!stream.good())
                    break;
            }
            map.frame_records_.push_back(std::move(frame));
        }
    }

    if (version >= 1) {
        std::uint8_t wrap_u = map.wrap_u_ ? 1 : 0;
        std::uint8_t wrap_v = map.wrap_v_ ? 1 : 0;
        stream.read_pod(wrap_u).read_pod(wrap_v);
        map.wrap_u_ = wrap_u != 0;
        map.wrap_v_ = wrap_v != 0;
    } else {
        map.wrap_u_ = true;
        map.wrap_v_ = true;
    }
    map.load(stream);
    return stream;
}

void MapVideoTextureController::update(float t)
{
    Map* map = dynamic_cast<Map*>(target());
    if (map == nullptr || !is_video_image(map->image().get()))
        return;
    video_textures()->set_time(*map->image(), t);
}

} // namespace oxlin::kite::a3d
