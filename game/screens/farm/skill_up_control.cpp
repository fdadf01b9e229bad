/*
 * Applies a raise to one skill and shows the result as a notice that fades in. The constructor
 * reads the progress on both sides of the raise, picks the sentence and the bar's colour key from
 * the skill key, and hands both progress values to the ProgressSpot. The first on_draw renders
 * sheet, text and bar into one picture, and later draws only copy that picture at the current
 * alpha_, which update advances. Text and progress values therefore have to be final before the
 * first draw.
 */
#include "game/screens/farm/skill_up_control.h"

#include <algorithm>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/farm/hud_images.h"
#include "game/towns/skills.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

// Root of the notice's layout nodes; the text, the bar and each skill's bar colour are looked up
// below it.
const std::string notice_path = "root/game_screen/special_skill_up";

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned. A text equal to the prefix matches too.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

// Two nodes feed the spot: the shared progress node gives the layout and the colour of the gained
// part, and the node below it named by progress_key gives the colour of the old part.
SkillUpControl::ProgressSpot::ProgressSpot(SkillUpControl* notice, const std::string& progress_key)
{
    back_ = common_image("data/game/level_up/special_skills/progress_back");
    glass_ = common_image("data/game/level_up/glass");
    bar_ = common_image("data/game/level_up/progress");
    // The back's size is the spot's default size; the property files may give another.
    const math::Dimensions2<int> size =
        back_ ? math::Dimensions2<int>(back_->GetWidth(), back_->GetHeight()) : math::Dimensions2<int>(0, 0);
    holder_ = std::make_unique<kite::PropertySpotHolder>(
        this, notice, notice_path + "/progress", math::Point2<int>(0, 0), size, false, kite::lang_property_manager_id);
    skill_holder_ = std::make_unique<kite::KitePropertyHolder>(notice_path + "/progress/" + progress_key,
                                                               kite::lang_property_manager_id);
    using properties::make_property_value_updater;
    using ColorRef = const Kite::Color&;
    // Each getter takes the field's present value as its default and an updater that rewrites the
    // field on a later change. The updaters capture this spot, so the holders are its own members
    // and go with it.
    progress_color_ =
        skill_holder_->get_color("progress_color", progress_color_,
                                 make_property_value_updater<ColorRef>([this](ColorRef c) { progress_color_ = c; }));
    next_progress_color_ =
        holder_->get_color("next_progress_color", next_progress_color_,
                           make_property_value_updater<ColorRef>([this](ColorRef c) { next_progress_color_ = c; }));
    using PointRef = const math::Point2<int>&;
    progress_pos_ =
        holder_->get_position("progress_pos", progress_pos_,
                              make_property_value_updater<PointRef>([this](PointRef p) { progress_pos_ = p; }));
}

SkillUpControl::ProgressSpot::~ProgressSpot() = default;

void SkillUpControl::ProgressSpot::on_draw(Kite::Graphics* g)
{
    const int x = rect().left;
    const int y = rect().top;
    g->DrawImage(back_, x, y);
    const int bx = x + progress_pos_.x;
    const int by = y + progress_pos_.y;
    if (bar_ && (old_progress > 0.0f || new_progress > 0.0f)) {
        // Blt writes straight to the destination image and bypasses the translation of g, so the
        // offset is added by hand. Adding 0.5 before the cast rounds it: 10.6 becomes 11.
        const int tx = bx + static_cast<int>(g->GetTransX() + 0.5f);
        const int ty = by + static_cast<int>(g->GetTransY() + 0.5f);
        const int w = bar_->GetWidth();
        const int h = bar_->GetHeight();
        // With a bar 200 pixels wide, old progress 0.3 and new progress 0.45, old_w is 60 and
        // gained_w is 30. The second Blt then takes source columns 60 to 89 and puts them right
        // behind the first part, so the bar's picture runs on unbroken through the colour change.
        const int old_w = static_cast<int>(static_cast<float>(w) * old_progress + 0.5f);
        const int gained_w = static_cast<int>(static_cast<float>(w) * (new_progress - old_progress) + 0.5f);
        Kite::Image* dest = g->GetDestImage();
        if (old_w > 0)
            dest->Blt(bar_.get(), tx, ty, Kite::Rect(0, 0, old_w, h), progress_color_, 0);
        // A skill that lost ground has no gained part to show.
        if (gained_w > 0)
            dest->Blt(bar_.get(), tx + old_w, ty, Kite::Rect(old_w, 0, gained_w, h), next_progress_color_, 0);
    }
    // Drawn last, at the bar's position, so that it covers both coloured parts.
    g->DrawImage(glass_, bx, by);
}

SkillUpControl::SkillUpControl(Skills* skills, const std::string& skill_key, float raise)
{
    sheet_ = common_image("data/game/level_up/special_skills/paper_sheet");
    // The sheet's size is the notice's default size; the property files may give another.
    if (sheet_)
        set_dimensions(math::Dimensions2<int>(sheet_->GetWidth(), sheet_->GetHeight()));
    holder_ = std::make_unique<kite::PropertyControlHolder>(this, notice_path, kite::lang_property_manager_id);
    text_holder_ = std::make_unique<kite::PropertySpotHolder>(&text_, this, notice_path + "/text", false,
                                                              kite::lang_property_manager_id);
    // The order matters: read, apply, read again. Reading both values on the same side of apply
    // would leave no gained part to draw. The skills object is used only here and is not kept.
    old_progress_ = skills->progress(skill_key);
    skills->apply(skill_key, raise);
    new_progress_ = skills->progress(skill_key);

    kite::Skin& skin = kite::get_skin();
    text_.set_font(skin.font(holder_->get_string("font", "root/font/default")));
    text_.set_color(Kite::Color(60, 60, 60));

    // The trailing underscore belongs to the prefix, so what follows it is the bare item or bug
    // name.
    static const std::string plant_prefix = "new_product_specific_";
    static const std::string bug_prefix = "attack_specific_";
    kite::PlaceholderMap<wchar_t> map;
    std::string sentence;
    // The key "new_product_specific_carrot" looks up the name at "root/item_names/@carrot" and
    // takes "new_product_specific" as its progress key, so all plants share one bar colour; bugs
    // work the same way. Any other key serves whole, both for the name lookup and for the colour.
    // The placeholder set in each branch has to be the one its sentence contains.
    if (starts_with(skill_key, plant_prefix)) {
        map.set(L"%vegetation_name%", skin.get_text("root/item_names/@" + skill_key.substr(plant_prefix.size())));
        sentence = "root/skill_up/@new_product_specific_text";
        progress_key_ = "new_product_specific";
    } else if (starts_with(skill_key, bug_prefix)) {
        map.set(L"%bug%", skin.get_text("root/bug_names/@" + skill_key.substr(bug_prefix.size())));
        sentence = "root/skill_up/@attack_specific_text";
        progress_key_ = "attack_specific";
    } else {
        map.set(L"%skill_characteristic_name%", skin.get_text("root/skill_characteristic_names/@" + skill_key));
        sentence = "root/skill_up/@text";
        progress_key_ = skill_key;
    }
    text_.set_text(skin.get_formatted_text(sentence, map));
    text_.set_align(1);
    // The spot reads its colour node while it is built, so progress_key_ has to be set by now.
    progress_ = std::make_shared<ProgressSpot>(this, progress_key_);
    progress_->old_progress = old_progress_;
    progress_->new_progress = new_progress_;
}

// The holders were given this notice and its text_, so they are released while both still exist.
// progress_ has a holder of its own tied to the notice and goes before the base control is torn
// down.
SkillUpControl::~SkillUpControl()
{
    text_holder_.reset();
    holder_.reset();
    progress_.reset();
}

// dt is in seconds: steps of 0.25 reach full opacity in four calls. The clamp lets on_draw switch
// to the plain copy, and after that the early return stops further redraw requests.
void SkillUpControl::update(float dt)
{
    if (alpha_ >= 1.0f)
        return;
    alpha_ = std::min(alpha_ + dt, 1.0f);
    mark_dirty();
}

void SkillUpControl::on_draw(Kite::Graphics* g)
{
    // Rendering happens at the first draw even if alpha_ is still 0. The picture takes the
    // control's size at that moment, and everything in it is drawn relative to the notice's own
    // corner.
    if (!picture_) {
        const math::Dimensions2<int> size = dimensions();
        picture_ = std::make_shared<Kite::MemoryImage>();
        picture_->Create(size.width, size.height);
        Kite::Graphics pg(picture_.get());
        pg.DrawImage(sheet_, 0, 0);
        text_.draw(&pg);
        progress_->draw(&pg);
    }
    if (alpha_ >= 1.0f) {
        g->DrawImage(picture_, 0, 0);
    } else if (alpha_ > 0.0f) {
        // DrawImage above works in the control's own coordinates, but Blt on the destination image
        // needs the absolute position. An alpha_ of 0.5 gives 128 in the colour's alpha channel.
        const math::Point2<int> at = absolute_position();
        const math::Dimensions2<int> size = dimensions();
        g->GetDestImage()->Blt(picture_.get(), at.x, at.y, Kite::Rect(0, 0, size.width, size.height),
                               Kite::Color(255, 255, 255, static_cast<int>(alpha_ * 255.0f + 0.5f)), 0);
    }
}

} // namespace oxlin::brackenfold
