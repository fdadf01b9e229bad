#pragma once
// The framework's resource catalogue. It reads resource manifests (XML documents naming images, sounds and fonts
// by id, grouped under group names) into one record per resource, loads a group in one call or one resource per
// call, hands out the loaded objects by id, and releases a group's objects when its last user lets it go.
//
// The catalogue decodes nothing itself: images and image fonts come through the application's resource
// registry, sounds through its sound manager, system fonts are made here. Failure is reported once: the first
// error text is kept (with the manifest's line and file while one is read) and later ones are dropped until a
// load starts; only the throwing lookups raise ResourceManagerException.
//
// Threads: manifests are read on the main thread; a group may be loaded step by step on a loading screen's
// worker thread while the main thread looks resources up, so a load step and every lookup take one lock.
#include <atomic>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "appframework/image/image.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

class Font;
class ResourceHost;
class XMLParser;
struct XMLElement;

// ASCII letters compared without regard to case, as stricmp does.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string text) : mError(std::move(text)) {}
    // The manager's error text when it was thrown.
    const char* what() const noexcept override { return mError.c_str(); }

    std::string mError;
};

class ResourceManager {
public:
    enum ResType : int { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2 };

    struct BaseRes {
        virtual ~BaseRes() = default;
        // Drops the loaded object; the record stays.
        virtual void DeleteResource() {}

        int type = ResType_Image;
        std::string id;
        std::string res_group;
        std::string path;
        std::map<std::wstring, std::wstring> attributes; // every attribute of the manifest element
        bool from_program = false;                       // path "!program": never loaded here
    };

    struct ImageRes : BaseRes {
        void DeleteResource() override { image.reset(); }

        std::shared_ptr<Image> image;
        std::string alpha_image;
        std::string alpha_grid_image;
        std::string variant;
        bool auto_find_alpha = true;
        bool a4r4g4b4 = false;
        bool a8r8g8b8 = false;
        bool purge_bits = false;
        bool min_subdivide = false;
        int rows = 1;
        int cols = 1;
        unsigned alpha_color = 0xFFFFFF;
        ImageAnimation animation;
    };

    struct SoundRes : BaseRes {
        // Releases the sound id with the application's sound manager.
        void DeleteResource() override;

        ResourceHost* app = nullptr;
        int sound_id = -1;
        double volume = -1.0; // below 0: the sound's base volume stays
        int pan = 0;          // 0: the base pan stays
    };

    struct FontRes : BaseRes {
        void DeleteResource() override { font.reset(); }

        std::shared_ptr<Font> font;
        std::string image_path;
        std::string tags;
        bool sys_font = false;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool shadow = false;
        int size = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;

    // A null application: the installed global host.
    explicit ResourceManager(ResourceHost* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Reading manifests.
    virtual bool ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement& element);
    virtual bool ParseImageResource(XMLElement& element);
    virtual bool ParseFontResource(XMLElement& element);
    virtual bool ParseSetDefaults(XMLElement& element);
    virtual bool ParseResources();

    // Releasing: the group's use count drops; at exactly 0 its objects are dropped and it is no longer loaded.
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteMap(ResMap& map, const std::string& group);

    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);

    // Loads the next record of the started group that is not loaded yet; false at the end or after an error.
    virtual bool LoadNextResource();
    virtual void ResourceLoadedHook(BaseRes* res);
    virtual void StartLoadResources(const std::string& group);
    virtual void MarkGroupLoaded(const std::string& group);
    virtual bool LoadResources(const std::string& group);

    // Loaded objects only; anything else records "... resource not found: id" and throws.
    virtual std::shared_ptr<Image> GetImageThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual std::shared_ptr<Font> GetFontThrow(const std::string& id);

    // Reads one manifest into the catalogue; true when no error is recorded at its end.
    bool ParseManifestFile(const std::string& file);
    bool ParseManifest();
    // Keeps the first error only; always false.
    bool RecordError(const std::string& text);
    std::string GetErrorMessage();
    bool HadError();

    // Load on demand.
    std::shared_ptr<Image> GetImage(const std::string& id);
    std::shared_ptr<Font> GetFont(const std::string& id);
    // Never load.
    std::shared_ptr<Image> PeekImage(const std::string& id);
    std::shared_ptr<Font> PeekFont(const std::string& id);

    bool IsGroupLoaded(const std::string& group);
    // Every record for an empty name; otherwise the group's records that the program does not supply itself.
    int CountGroupResources(const std::string& group);

    // The font records in id order (the skin reads their paths and fonts).
    const ResMap& GetFontMap() const { return fonts_; }
    const ResMap& GetImageMap() const { return images_; }
    const ResMap& GetSoundMap() const { return sounds_; }
    std::string GetCurrentGroup();
    ResourceHost* GetApp() const { return app_; }

protected:
    void ClearErrorState();

    ResMap images_;
    ResMap sounds_;
    ResMap fonts_;
    XMLParser* xml_parser_ = nullptr;
    std::string error_;
    bool has_failed_ = false;
    ResourceHost* app_;
    std::string current_group_;
    std::string default_path_;
    std::string default_id_prefix_;
    std::map<std::string, ResList> group_lists_;
    // The group being loaded step by step (null until a load starts) and the next record in it.
    ResList* current_list_ = nullptr;
    ResList::iterator current_position_;
    // The group a manifest is being read into.
    ResList* reading_list_ = nullptr;
    std::set<std::string, CaseInsensitiveLess> loaded_groups_;
    std::map<std::string, int> group_use_counts_;

    // A load step and the lookups: a step may run on a worker thread while the main thread looks up.
    CriticalSection lock_;

private:
    // Reads the element that must follow a resource element: its end tag.
    bool ExpectEndTag();
    bool ParseResourcesStart(XMLElement& element);
};

} // namespace Kite
