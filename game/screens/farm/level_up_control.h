#pragma once
// The level-up dialog's content: the background, the player character and (when the game has one) the helper,
// one icon and one progress bar per skill, the description of the skill under the pointer or of the selected
// one, and one button. In level-up mode the player picks a skill and spends a pending level on it; in view mode
// the dialog only shows the skills and closes with OK.
//
// A skill whose name contains "helper" is the helper's; every other skill is the character's. A helper skill is
// locked while the game has no helper, and a skill whose next level adds nothing is complete.
//
// Main thread only.
#include <list>
#include <map>
#include <memory>
#include <string>

#include "game/towns/skills.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class PropertyControlHolder;
class PropertySpotHolder;
class StaticImage;
class StringButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;
class LevelUpControl;
class ProgressSpot;

// A picture of the dialog placed by the properties at its path, whose "image" property names the image of its
// resource group. The dialog draws it itself.
class ImageSpotProp {
public:
    ImageSpotProp(kite::Control* dialog, const std::string& path, const std::string& group);
    ~ImageSpotProp();
    ImageSpotProp(const ImageSpotProp&) = delete;
    ImageSpotProp& operator=(const ImageSpotProp&) = delete;

    // The image of the group at the path (empty when there is none).
    void set_image(const std::string& path);
    kite::ImageSpot& spot() { return *spot_; }

private:
    std::string group_;
    std::shared_ptr<kite::ImageSpot> spot_;
    std::unique_ptr<kite::PropertySpotHolder> holder_;
};

// A new memory image of the source's size with the source drawn into it and every row reversed; it keeps the
// source's cell grid.
std::shared_ptr<Kite::MemoryImage> mirrored_copy(Kite::Image* source);

class LevelUpControl : public kite::Control {
public:
    // One skill's bar and hot area; a click on it (pressed and let go there) selects it.
    class SkillSelecter : public kite::Control {
    public:
        SkillSelecter(LevelUpControl* dialog, const std::string& name, bool view_only);
        ~SkillSelecter() override;

        // The skill becomes the dialog's choice; in level-up mode its bar previews the next level.
        void select();
        void deselect();
        bool is_hovered();
        bool is_selected() const { return is_selected_; }
        const std::string& name() const { return name_; }
        ProgressSpot& progress_spot() { return *progress_; }
        const std::shared_ptr<Kite::Image>& selected_image() const { return selected_image_; }
        const std::shared_ptr<Kite::Image>& hover_image() const { return hover_image_; }

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;
        void on_draw(Kite::Graphics* g) override;

    private:
        LevelUpControl* dialog_;
        std::string name_;
        std::unique_ptr<kite::PropertyControlHolder> layout_;
        std::unique_ptr<ProgressSpot> progress_;
        math::Point2<int> pointer_{0, 0};
        bool pressed_ = false;
        bool is_selected_ = false;
        bool view_only_;
        std::shared_ptr<Kite::Image> selected_image_;
        std::shared_ptr<Kite::Image> hover_image_;
        std::shared_ptr<Kite::Image> mirrored_selected_;
        std::shared_ptr<Kite::Image> mirrored_hover_;
    };

    LevelUpControl(GameSession* host, bool view_only);
    ~LevelUpControl() override;

    void add_skill(const std::string& name);
    void add_selecter(const std::string& name);
    void add_icon(const std::string& name);
    void on_level_up_pressed();
    void on_ok_pressed() { ok_pressed_ = true; }
    bool is_applied() const { return applied_; }
    bool is_ok_pressed() const { return ok_pressed_; }
    bool is_view_only() const { return view_only_; }
    void release_background() { background_.reset(); }

    const std::map<std::string, std::shared_ptr<SkillSelecter>>& selecters() const { return selecters_; }
    SkillSelecter* selecter(const std::string& name) const;
    SkillSelecter* selected() const { return selected_; }
    const std::list<std::shared_ptr<kite::StaticImage>>& icons() const { return icons_; }
    kite::StringButton& level_up_button() { return *level_up_button_; }
    kite::StringButton& ok_button() { return *ok_button_; }
    const kite::TextSpot& description() const { return description_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }
    // The selecter the dialog describes now: the first one under its pointer, else the selected one.
    SkillSelecter* described();
    // Which figure the last draw highlighted: the character's, the helper's.
    bool girl_highlighted() const { return girl_highlighted_; }
    bool helper_highlighted() const { return helper_highlighted_; }

    void on_draw(Kite::Graphics* g) override;

private:
    friend class SkillSelecter;

    GameSession* host_;
    std::shared_ptr<Kite::Image> background_;
    ImageSpotProp girl_;
    ImageSpotProp helper_;
    ImageSpotProp girl_highlight_;
    ImageSpotProp helper_highlight_;
    std::list<std::shared_ptr<kite::StaticImage>> icons_;
    std::map<std::string, std::shared_ptr<SkillSelecter>> selecters_;
    SkillSelecter* selected_ = nullptr;
    std::map<std::string, SkillChoice> table_;
    std::unique_ptr<kite::StringButton> level_up_button_;
    std::unique_ptr<kite::StringButton> ok_button_;
    bool applied_ = false;
    bool ok_pressed_ = false;
    bool view_only_;
    kite::TextSpot description_;
    std::unique_ptr<kite::PropertySpotHolder> description_holder_;
    bool girl_highlighted_ = false;
    bool helper_highlighted_ = false;
};

// The share of a skill that its choice shows: learned so far, and learned with the next level.
float choice_progress(const SkillChoice& choice);
float choice_next_progress(const SkillChoice& choice);

} // namespace oxlin::brackenfold
