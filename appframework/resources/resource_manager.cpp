// The catalogue's records, loads, lookups and releases.
#include "appframework/resources/resource_manager.h"

#include <cstdio>

#include "appframework/fonts/image_font.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/damaged_data.h"
#include "appframework/resources/resource_font.h"
#include "appframework/resources/resource_host.h"
#include "appframework/resources/resource_image.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/xml/xml_parser.h"
#include "oxlin/core/os_version.h"
#include "oxlin/utils/path_utils.h"

namespace Kite {

namespace {

// Formats twice: the first pass only measures, the second writes. The extra byte in the second
// call is the string's own terminator. The format must hold exactly one %s.
std::string with_path(const char* format, const std::string& value)
{
    const int size = std::snprintf(nullptr, 0, format, value.c_str());
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, value.c_str());
    return out;
}

// The cast is unchecked, so Record must be the type the given map holds. An unknown id gives null.
template <class Record>
Record* find_record(const ResourceManager::ResMap& map, const std::string& id)
{
    const auto found = map.find(id);
    return found == map.end() ? nullptr : static_cast<Record*>(found->second);
}

// The application the manager was made for, else the installed one.
ResourceHost& host_of(ResourceHost* app) { return app != nullptr ? *app : *GetGlobalResourceHost(); }

std::string normalised(std::string path)
{
    NormalizePath(path);
    return path;
}

} // namespace

// Bytes are compared unsigned, so those above 127 sort after ASCII. A name that is a prefix of the
// other comes first: "Menu" sorts before "MENU2" because 4 < 5, while "Menu" and "MENU" are
// equivalent.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void ResourceManager::SoundRes::DeleteResource()
{
    if (sound_id >= 0) {
        if (SoundManager* sounds = host_of(app).GetSoundManager())
            sounds->ReleaseSound(static_cast<unsigned>(sound_id));
    }
    // Back to -1, so a second call releases nothing and LoadNextResource sees the record as not
    // loaded.
    sound_id = -1;
}

ResourceManager::ResourceManager(ResourceHost* app) : app_(app) {}

// The maps own the records; group_lists_ only borrows the pointers. DeleteResource runs before
// delete because a SoundRes must hand its id back, so the host has to outlive this object.
ResourceManager::~ResourceManager()
{
    for (ResMap* map : {&images_, &sounds_, &fonts_}) {
        for (auto& [id, res] : *map) {
            res->DeleteResource();
            delete res;
        }
        map->clear();
    }
    delete xml_parser_;
}

void ResourceManager::ClearErrorState()
{
    CritSectLock guard(lock_);
    has_failed_ = false;
    error_.clear();
}

std::string ResourceManager::GetErrorMessage()
{
    CritSectLock guard(lock_);
    return error_;
}

bool ResourceManager::HadError()
{
    CritSectLock guard(lock_);
    return has_failed_;
}

std::string ResourceManager::GetCurrentGroup()
{
    CritSectLock guard(lock_);
    return current_group_;
}

void ResourceManager::ResourceLoadedHook(BaseRes*) {}

bool ResourceManager::DoLoadImage(ImageRes* res)
{
    std::shared_ptr<Image> loaded = load_image_resource(*host_of(app_).GetResourceRegistry(), res->path);
    // The cast fails for a null result and for any image that is not a MemoryImage; both are
    // failed loads and leave the record unchanged.
    auto* image = dynamic_cast<MemoryImage*>(loaded.get());
    if (image == nullptr)
        return RecordError(damaged_data_message(res->path, with_path("Failed to load image: %s", res->path)));
    res->image = loaded;
    image->SetPurgeAfterTexture(res->purge_bits);
    if (res->animation.type != ImageAnimation::None)
        image->mAnimation = std::make_unique<ImageAnimation>(res->animation);
    image->mRows = res->rows;
    image->mColumns = res->cols;
    if (res->purge_bits)
        image->PurgeBits();
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    SoundManager* sounds = host_of(app_).GetSoundManager();
    // No sound manager and no free id both become -1, so one check covers them and sounds is not
    // null below.
    const int id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
    if (id < 0)
        return RecordError("Out of free sound ids");
    if (!sounds->LoadSound(static_cast<unsigned>(id), res->path))
        return RecordError(damaged_data_message(res->path, with_path("Failed to load sound: %s", res->path)));
    if (res->volume >= 0)
        sounds->SetBaseVolume(static_cast<unsigned>(id), res->volume);
    if (res->pan != 0)
        sounds->SetBasePan(static_cast<unsigned>(id), res->pan);
    res->sound_id = id;
    ResourceLoadedHook(res);
    return true;
}

// The source is the first that fits: a system font, a font drawn from an image, a font already
// loaded for the same path, a "!ref:" to another record, or a descriptor from the registry.
bool ResourceManager::DoLoadFont(FontRes* res)
{
    std::shared_ptr<Font> font;
    if (res->sys_font) {
        const bool bold = res->bold && !IsWindows9x();
        font = std::make_shared<SysFont>(res->path, res->size, bold, res->italic, res->underline);
    } else if (!res->image_path.empty()) {
        // A font drawn from an image is made elsewhere; the record holds none.
        res->font = nullptr;
        // Counts as success so that a group load goes on, although GetFont still returns null for
        // this record.
        ResourceLoadedHook(res);
        return true;
    } else {
        // Records with the same normalised path share one Font object, provided one of them is
        // already loaded.
        const std::string wanted = normalised(res->path);
        for (const auto& [id, record] : fonts_) {
            auto* other = static_cast<FontRes*>(record);
            if (other->font && normalised(other->path) == wanted) {
                font = other->font;
                break;
            }
        }
        if (!font && res->path.rfind("!ref:", 0) == 0) {
            // "!ref:Title" gives "Title". The manifest's id prefix is not added, so the reference
            // must spell the full id, and PeekFont never loads, so the target must be loaded
            // before this record.
            const std::string target = res->path.substr(5);
            font = PeekFont(target);
            if (!font)
                return RecordError("Ref font not found: " + target);
        } else if (!font) {
            font = load_font_resource(*host_of(app_).GetResourceRegistry(), res->path);
            // A missing descriptor is a failed load, not an empty success.
            if (!font)
                return RecordError(damaged_data_message(res->path, with_path("Failed to load font: %s", res->path)));
        }
    }

    if (auto* image_font = dynamic_cast<ImageFont*>(font.get())) {
        if (image_font->mFontData == nullptr || !image_font->mFontData->IsLoaded())
            return RecordError(damaged_data_message(res->path, with_path("Failed to load font: %s", res->path)));
        if (!res->tags.empty()) {
            const std::string& tags = res->tags;
            std::size_t at = 0;
            // With "big, red" the first tag spans 0 to 3, the next search from 3 finds 5, and no
            // separator follows "red", so at becomes npos and the loop ends.
            while ((at = tags.find_first_not_of(", \r\n\t", at)) != std::string::npos) {
                const std::size_t end = tags.find_first_of(", \r\n\t", at);
                image_font->AddTag(tags.substr(at, end == std::string::npos ? std::string::npos : end - at));
                at = end;
            }
            image_font->Prepare();
        }
    }
    res->font = font;
    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::LoadNextResource()
{
    CritSectLock guard(lock_);
    if (has_failed_ || current_list_ == nullptr)
        return false;
    while (current_position_ != current_list_->end()) {
        // The position moves on before the load, so the next step never retries this record.
        // Loaded and program-supplied records are skipped within the same call.
        BaseRes* res = *current_position_++;
        if (res->from_program)
            continue;
        switch (res->type) {
        case ResType_Image: {
            auto* image = static_cast<ImageRes*>(res);
            if (dynamic_cast<MemoryImage*>(image->image.get()) == nullptr)
                return DoLoadImage(image);
            break;
        }
        case ResType_Sound: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->sound_id == -1)
                return DoLoadSound(sound);
            break;
        }
        case ResType_Font: {
            auto* font = static_cast<FontRes*>(res);
            if (!font->font)
                return DoLoadFont(font);
            break;
        }
        default:
            break;
        }
    }
    // The end of the list looks the same as a failed load; HadError tells them apart.
    return false;
}

void ResourceManager::StartLoadResources(const std::string& group)
{
    CritSectLock guard(lock_);
    has_failed_ = false;
    error_.clear();
    current_group_ = group;
    // An unknown group gets an empty list here and so loads successfully. The pointer survives
    // later insertions because map nodes do not move.
    current_list_ = &group_lists_[group];
    current_position_ = current_list_->begin();
    // Counted at the start, even if the load then fails, so each start needs its own
    // DeleteResources.
    ++group_use_counts_[group];
}

void ResourceManager::MarkGroupLoaded(const std::string& group)
{
    CritSectLock guard(lock_);
    loaded_groups_.insert(group);
}

bool ResourceManager::IsGroupLoaded(const std::string& group)
{
    CritSectLock guard(lock_);
    return loaded_groups_.count(group) != 0;
}

bool ResourceManager::LoadResources(const std::string& group)
{
    // The calls below take this lock again, so it must be re-entrant. It is held for the whole
    // group: lookups on other threads wait until the end, whereas single LoadNextResource steps
    // let them in between records.
    CritSectLock guard(lock_);
    ClearErrorState();
    // Before the loaded check, so another user of a loaded group is counted too.
    StartLoadResources(group);
    if (IsGroupLoaded(group))
        return true;
    while (LoadNextResource()) {
    }
    if (has_failed_)
        return false;
    MarkGroupLoaded(group);
    return true;
}

void ResourceManager::DeleteMap(ResMap& map, const std::string& group)
{
    // An empty name matches every record. Only the loaded objects go; the map keeps its entries,
    // so the ids can load again.
    for (auto& [id, res] : map) {
        if (group.empty() || res->res_group == group)
            res->DeleteResource();
    }
}

void ResourceManager::DeleteResources(const std::string& group)
{
    CritSectLock guard(lock_);
    // Two starts need two releases: 2 becomes 1 and the objects stay, then 1 becomes 0 and they
    // go. A group that was never started enters at 0 and is released at once, which covers objects
    // loaded singly by GetImage or GetFont.
    const auto [count, is_new] = group_use_counts_.emplace(group, 0);
    if (!is_new)
        --count->second;
    if (count->second != 0)
        return;
    DeleteMap(images_, group);
    DeleteMap(sounds_, group);
    DeleteMap(fonts_, group);
    loaded_groups_.erase(group);
}

int ResourceManager::CountGroupResources(const std::string& group)
{
    CritSectLock guard(lock_);
    int count = 0;
    for (const ResMap* map : {&images_, &sounds_, &fonts_}) {
        for (const auto& [id, res] : *map) {
            if (group.empty() || (res->res_group == group && !res->from_program))
                ++count;
        }
    }
    return count;
}

std::shared_ptr<Image> ResourceManager::GetImage(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<ImageRes>(images_, id);
    if (res == nullptr)
        return nullptr;
    if (dynamic_cast<MemoryImage*>(res->image.get()) != nullptr)
        return res->image;
    if (res->from_program)
        return nullptr;
    // Loads under the lock and without raising the group's use count. Unlike LoadNextResource it
    // goes ahead even when an error is already recorded.
    return DoLoadImage(res) ? res->image : nullptr;
}

std::shared_ptr<Font> ResourceManager::GetFont(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<FontRes>(fonts_, id);
    if (res == nullptr)
        return nullptr;
    if (res->font)
        return res->font;
    if (res->from_program)
        return nullptr;
    return DoLoadFont(res) ? res->font : nullptr;
}

std::shared_ptr<Image> ResourceManager::PeekImage(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<ImageRes>(images_, id);
    return res == nullptr ? nullptr : res->image;
}

std::shared_ptr<Font> ResourceManager::PeekFont(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<FontRes>(fonts_, id);
    return res == nullptr ? nullptr : res->font;
}

std::shared_ptr<Image> ResourceManager::GetImageThrow(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<ImageRes>(images_, id);
    if (res != nullptr && dynamic_cast<MemoryImage*>(res->image.get()) != nullptr)
        return res->image;
    RecordError(with_path("Image resource not found: %s", id));
    // error_ keeps the first error, so if one was already recorded the exception carries that
    // text, not the one for this id.
    throw ResourceManagerException(error_);
}

int ResourceManager::GetSoundThrow(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<SoundRes>(sounds_, id);
    if (res != nullptr && res->sound_id != -1)
        return res->sound_id;
    RecordError(with_path("Sound resource not found: %s", id));
    throw ResourceManagerException(error_);
}

std::shared_ptr<Font> ResourceManager::GetFontThrow(const std::string& id)
{
    CritSectLock guard(lock_);
    auto* res = find_record<FontRes>(fonts_, id);
    if (res != nullptr && res->font)
        return res->font;
    RecordError(with_path("Font resource not found: %s", id));
    throw ResourceManagerException(error_);
}

} // namespace Kite
