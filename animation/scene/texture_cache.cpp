#include "animation/scene/texture_cache.h"

#include "appframework/fonts/font_host.h"
#include "oxlin/core/log.h"
#include "platform/core/case_folding.h"
#include "platform/win32.h"

namespace oxlin::kite::a3d {

namespace {

// Backslashes become slashes, then ASCII letters lower case, byte by byte (the platform's path lookup finds the
// file in whatever case it has on disk).
std::string normalised(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return platform::ascii_lower(out);
}

} // namespace

AnimationLoaderBase::~AnimationLoaderBase() = default;

std::shared_ptr<Kite::Image> DefaultAnimationLoader::load_image(const std::string& path)
{
    return Kite::GetGlobalFontHost()->GetImageByPath(path, false);
}

TextureCache& TextureCache::instance()
{
    static TextureCache cache;
    return cache;
}

std::string TextureCache::key_of(const std::string& name, const std::string& folder)
{
    std::string n = normalised(name);
    if (n.empty())
        return n;
    std::string f = normalised(folder);
    if (!f.empty() && f.back() != '/')
        f += '/';
    // The last dot anywhere ends the name, even one in a folder part ("a.b/c" becomes "a").
    const std::size_t dot = n.rfind('.');
    if (dot != std::string::npos)
        n.erase(dot);
    return f + n;
}

std::shared_ptr<Kite::Image> TextureCache::get(const std::string& name, const std::string& folder,
                                               AnimationLoaderBase& loader, int flags)
{
    if (name.empty())
        return nullptr;
    const std::string key = key_of(name, folder);
    {
        Kite::CritSectLock hold(lock_);
        auto found = entries_.find(key);
        if (found != entries_.end())
            if (std::shared_ptr<Kite::Image> image = found->second.lock())
                return image;
    }

    std::shared_ptr<Kite::Image> image = loader.load_image(key);
    if (!image && (flags == 0 || flags == 1)) {
        const std::string text = "File :" + key + " not found!";
        if (flags == 0)
            info_log.begin_as("animationA3d") << text << std::endl;
        else
            MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
        return nullptr;
    }

    Kite::CritSectLock hold(lock_);
    entries_[key] = image;
    return image;
}

void TextureCache::clear()
{
    Kite::CritSectLock hold(lock_);
    entries_.clear();
}

} // namespace oxlin::kite::a3d
