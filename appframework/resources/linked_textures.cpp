/*
 * Turns an image path that has a link file into a view of a shared texture. link_image finds or
 * reads the link entry, resolves the texture's path, takes the texture from the registry or
 * decodes it, counts one more user and returns a view cut to the entry's rectangle. The count goes
 * down again in release_linked_texture, which images reach through the releaser that the
 * registry's constructor installs. Files are read and decoded outside the lock, so two threads may
 * do the same work; the first result stored is the one both use.
 */
#include "appframework/resources/linked_textures.h"

#include <cctype>
#include <utility>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/resources/resource_host.h"
#include "platform/win32.h"

namespace Kite {

namespace {

constexpr std::size_t link_file_limit = 1024;

// Carries no registry of its own, so a release goes to the process-wide registry whichever
// instance installed this function.
void release_from_image(const std::shared_ptr<Image>& parent)
{
    GetLinkedTextureRegistry().release_linked_texture(parent.get());
}

// An integer as %d reads one: leading white space, an optional sign, at least one digit.
bool read_int(const std::string& text, std::size_t& at, int& out)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    std::size_t p = at;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return false;
    long long value = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        // Stops growing once the value reaches 2^31, while the loop still steps over the remaining
        // digits. Eleven nines therefore stay at 9999999999, far from overflowing 64 bits, and the
        // clamp below makes them 2147483647.
        if (value < 0x80000000LL)
            value = value * 10 + (text[p] - '0');
        ++p;
    }
    if (negative)
        value = -value;
    out = static_cast<int>(value < -0x7FFFFFFFLL - 1 ? -0x7FFFFFFFLL - 1 : (value > 0x7FFFFFFF ? 0x7FFFFFFF : value));
    at = p;
    return true;
}

void apply_rect_line(const std::string& rest, ImageLink& entry)
{
    // Collected locally first, so a line that breaks off part way leaves the entry's rectangle as
    // it was. For "10, 20,30,40" the loop steps over each comma and read_int skips the space.
    int values[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (!read_int(rest, at, values[i]))
            return;
        if (i < 3) {
            // One separator character of any kind after each number but the last.
            if (at >= rest.size())
                return;
            ++at;
        }
    }
    entry.rect = Rect(values[0], values[1], values[2], values[3]);
}

// A key must start the line exactly as written here; other lines are ignored. When a key is
// repeated, the last valid line wins.
void apply_line(const std::string& line, ImageLink& entry)
{
    if (line.starts_with("rect="))
        apply_rect_line(line.substr(5), entry);
    else if (line.starts_with("texture="))
        entry.texture = line.substr(8);
}

// Up to the first 1024 bytes of the link file; false when it cannot be opened.
bool read_link_file(const std::string& path, std::string& bytes)
{
    ImageLib::ImageFile file;
    if (!file.open(path))
        return false;
    bytes.assign(link_file_limit, '\0');
    // The string is given its full size for the read and then cut to the count that arrived. A
    // failed or empty read still returns true, with no bytes, and so yields an entry with default
    // values.
    const int read = file.read(bytes.data(), 1, static_cast<int>(link_file_limit));
    bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return true;
}

std::shared_ptr<MemoryImage> decode(const std::string& path, bool commit)
{
    std::unique_ptr<ImageLib::Image> picture(ImageLib::GetImage(path, true));
    // A picture without pixels or with an empty side counts as a failed decode, so no such texture
    // enters the registry.
    if (!picture || picture->pixels == nullptr || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    auto image = std::make_shared<MemoryImage>(GetGlobalResourceHost()->GetMemoryImageHost());
    image->mPath = path;
    image->SetBits(picture->pixels, picture->width, picture->height, commit);
    return image;
}

} // namespace

bool ResourceFileExists(const std::string& path)
{
    // When there is a pak interface its answer is final; the disk is asked directly only without
    // one.
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(path.c_str());
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LinkFilePath(const std::string& image_path)
{
    const std::size_t dot = image_path.rfind('.');
    return (dot == std::string::npos ? image_path : image_path.substr(0, dot)) + ".ilnk";
}

void ParseImageLink(const char* bytes, std::size_t size, ImageLink& entry)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n')
            continue;
        // Only a CR belongs to the line end; a bare LF ends the line where it stands.
        std::size_t end = i;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        apply_line(std::string(bytes + start, end - start), entry);
        start = i + 1;
    }
    // A last line without a line feed still counts, including one cut short by the 1024-byte
    // limit.
    if (start < size)
        apply_line(std::string(bytes + start, size - start), entry);
}

std::string ResolveLinkedTexturePath(const std::string& image_path, const std::string& texture)
{
    const std::size_t slash = image_path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : image_path.substr(0, slash);
    std::string value = texture;
    // Each pass drops one climb from the value and one folder from the path: images/ui/a.png with
    // ..\atlas.png gives the folder images and the value atlas.png, so images/atlas.png. When the
    // folder has no slash left it is cleared and the climb ends, and the value is returned alone.
    while (value.find("..\\") != std::string::npos) {
        value.erase(0, 3);
        const std::size_t up = folder.rfind('/');
        if (up == std::string::npos) {
            folder.clear();
            break;
        }
        folder.erase(up);
    }
    return folder.empty() ? value : folder + "/" + value;
}

LinkedTextureRegistry::LinkedTextureRegistry() { SetLinkedTextureReleaser(&release_from_image); }

LinkedTextureRegistry::~LinkedTextureRegistry()
{
    // Another releaser may have been installed since; only this registry's own function is taken
    // out.
    if (GetLinkedTextureReleaser() == &release_from_image)
        SetLinkedTextureReleaser(nullptr);
}

std::shared_ptr<MemoryImage> LinkedTextureRegistry::link_image(const std::string& image_path, bool commit)
{
    const std::string link_path = LinkFilePath(image_path);
    ImageLink entry;
    bool known = false;
    {
        // The entry is copied out under the lock, so the rest of the method works on its own copy
        // even if clear empties the map meanwhile.
        CritSectLock guard(lock_);
        const auto found = links_.find(link_path);
        if (found != links_.end()) {
            entry = found->second;
            known = true;
        }
    }
    if (!known) {
        // Nothing is remembered for a missing file, so a link file that appears later is found.
        if (!ResourceFileExists(link_path))
            return nullptr;
        std::string bytes;
        if (!read_link_file(link_path, bytes))
            return nullptr;
        ParseImageLink(bytes.data(), bytes.size(), entry);
        CritSectLock guard(lock_);
        // emplace keeps an entry another thread stored first, and that one is copied back, so both
        // threads use the same link.
        entry = links_.emplace(link_path, entry).first->second;
    }

    const std::string texture_path = ResolveLinkedTexturePath(image_path, entry.texture);
    std::shared_ptr<MemoryImage> texture;
    {
        CritSectLock guard(lock_);
        const auto found = textures_.find(texture_path);
        if (found != textures_.end()) {
            texture = found->second;
            // Counted under the same lock as the lookup, before the view exists; otherwise the
            // last other view could die in between and drop the texture from the registry. Both
            // maps gain and lose a texture together, so the user record is already there.
            ++texture_users_[texture.get()].count;
        }
    }
    if (!texture) {
        std::shared_ptr<MemoryImage> decoded = decode(texture_path, commit);
        if (!decoded)
            return nullptr;
        CritSectLock guard(lock_);
        // Another thread may have stored the texture meanwhile: share that one.
        const auto stored = textures_.emplace(texture_path, decoded).first;
        texture = stored->second;
        // The record is keyed by the texture's address, which stays valid because textures_ owns
        // the texture for as long as the record exists. The path is kept so that a release, which
        // knows only the address, can find the entry in textures_.
        TextureUser& user = texture_users_[texture.get()];
        user.path = texture_path;
        ++user.count;
    }

    auto view = std::make_shared<MemoryImage>(GetGlobalResourceHost()->GetMemoryImageHost());
    view->mLinkedParent = true;
    // A rectangle reaching outside the texture is cut to it, so the view never reads outside its parent.
    const Rect inside = entry.rect.Intersection(Rect(0, 0, texture->GetWidth(), texture->GetHeight()));
    // With a 256 by 256 texture, a link rectangle of 200, 200, 100, 100 becomes 200, 200, 56, 56.
    view->SetParentRect(texture, inside);
    return view;
}

void LinkedTextureRegistry::release_linked_texture(const Image* texture)
{
    std::shared_ptr<MemoryImage> dropped;
    {
        CritSectLock guard(lock_);
        const auto user = texture_users_.find(texture);
        if (user == texture_users_.end())
            return;
        // Other views remain, so the texture stays registered for them and for later links.
        if (--user->second.count > 0)
            return;
        const auto stored = textures_.find(user->second.path);
        if (stored != textures_.end()) {
            dropped = std::move(stored->second);
            textures_.erase(stored);
        }
        texture_users_.erase(user);
    }
    // The texture dies (when nothing else holds it) outside the lock.
}

void LinkedTextureRegistry::clear()
{
    // Declared before the guard and so destroyed after it: the textures are let go once the lock
    // is free. Views still alive keep their texture, and their later releases find no record and
    // do nothing.
    std::map<std::string, std::shared_ptr<MemoryImage>> dropped;
    CritSectLock guard(lock_);
    dropped.swap(textures_);
    texture_users_.clear();
    links_.clear();
}

int LinkedTextureRegistry::texture_use_count(const std::string& texture_path)
{
    CritSectLock guard(lock_);
    const auto stored = textures_.find(texture_path);
    if (stored == textures_.end())
        return 0;
    const auto user = texture_users_.find(stored->second.get());
    return user == texture_users_.end() ? 0 : user->second.count;
}

bool LinkedTextureRegistry::has_link(const std::string& link_path)
{
    CritSectLock guard(lock_);
    return links_.count(link_path) != 0;
}

LinkedTextureRegistry& GetLinkedTextureRegistry()
{
    static LinkedTextureRegistry registry;
    return registry;
}

std::shared_ptr<MemoryImage> link_image(const std::string& image_path, bool commit)
{
    return GetLinkedTextureRegistry().link_image(image_path, commit);
}

void release_linked_texture(const Image* texture) { GetLinkedTextureRegistry().release_linked_texture(texture); }

} // namespace Kite
