#pragma once
// Image links: a small text file ("name.ilnk" beside "name.png") that makes an image a rectangle of a shared
// texture, so that many small pictures can be packed into one atlas and loaded once.
//
// The registry reads each link file once and keeps its entry for the life of the process. Textures are shared:
// every image made from a link is a view of its texture, the registry counts the views, and the last view's
// destruction (through the image's linked-texture releaser) drops the texture from the registry. One lock guards
// the three maps: images are made on the resource loader threads and views die wherever their last holder lets go.
//
// The format, as read: only the first 1024 bytes; lines end with LF, a CR just before the LF belongs to the line
// end; "rect=x,y,width,height" (four integers, one separator character after each but the last, else the line
// is ignored) and "texture=" + a path relative to the image's folder, in which each "..\" climbs one folder.
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "appframework/base/rect.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

class Image;
class MemoryImage;

struct ImageLink {
    Rect rect;           // in the texture; 0, 0, 0, 0 until a valid "rect=" line
    std::string texture; // as written, relative to the image's folder
};

class LinkedTextureRegistry {
public:
    LinkedTextureRegistry();
    ~LinkedTextureRegistry();
    LinkedTextureRegistry(const LinkedTextureRegistry&) = delete;
    LinkedTextureRegistry& operator=(const LinkedTextureRegistry&) = delete;

    // A new view of the linked texture for the image path; null when there is no link file or its texture cannot
    // be decoded.
    std::shared_ptr<MemoryImage> link_image(const std::string& image_path, bool commit);
    // One view of the texture is gone; the last one drops the texture. An unknown texture is ignored.
    void release_linked_texture(const Image* texture);
    // Forgets links, textures and counts (the application's shutdown).
    void clear();

    // The views counted for the texture of that path (0 when it is not held).
    int texture_use_count(const std::string& texture_path);
    bool has_link(const std::string& link_path);

private:
    struct TextureUser {
        std::string path;
        int count = 0;
    };

    CriticalSection lock_;
    std::map<std::string, std::shared_ptr<MemoryImage>> textures_;
    std::map<const Image*, TextureUser> texture_users_;
    std::map<std::string, ImageLink> links_;
};

// The process-wide registry; made on first use, when it also installs its release function for linked images.
LinkedTextureRegistry& GetLinkedTextureRegistry();

std::shared_ptr<MemoryImage> link_image(const std::string& image_path, bool commit);
void release_linked_texture(const Image* texture);

// The link file of an image: the path without its last "." and what follows, + ".ilnk".
std::string LinkFilePath(const std::string& image_path);
// Applies the lines of a link file to the entry.
void ParseImageLink(const char* bytes, std::size_t size, ImageLink& entry);
// The texture's path from the link's value and the image path's folder (up to its last "/").
std::string ResolveLinkedTexturePath(const std::string& image_path, const std::string& texture);

// Whether a file can be found through the pak layer: in the published archives or on the disk.
bool ResourceFileExists(const std::string& path);

} // namespace Kite
