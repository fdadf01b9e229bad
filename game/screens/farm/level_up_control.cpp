/*
 * Builds and runs the level-up dialog around a table of skill choices. The constructor fills that
 * table, makes a bar with a hot area and an icon for each entry, and preselects a random skill
 * that can still grow. Clicks then move the choice between the selecters, which write it into the
 * dialog's raw selected pointer and keep a flag of their own in step with it. The level-up button
 * reads that pointer, spends one level and raises the skill, at most once per dialog. The dialog
 * doesn't close itself; it leaves flags for its owner to read.
 */
#include "game/screens/farm/level_up_control.h"

#include <algorithm>
#include <vector>

#include "game/services/needed_font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/progress_spot.h"
#include "game/screens/farm/hud_images.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const char* const background_path = "data/game/level_up/level_up_back";

bool is_helper_skill(const std::string& name) { return name.find("helper") != std::string::npos; }

} // namespace

float choice_progress(const SkillChoice& choice) { return choice.learned_share; }

float choice_next_progress(const SkillChoice& choice)
{
    // A complete skill previews nothing beyond what it has.
    if (choice.next_amounts.empty())
        return choice.learned_share;
    // The next share is a step, not a target: 0.5 learned and 0.25 next preview the bar up to
    // 0.75. The sum is not clamped here.
    return choice.learned_share + choice.next_share;
}

ImageSpotProp::ImageSpotProp(kite::Control* dialog, const std::string& path, const std::string& group)
    : group_(group), spot_(std::make_shared<kite::ImageSpot>())
{
    // The holder gets a raw pointer to the spot and its updater captures this, so the object must
    // stay where it was built. Being declared after the spot, the holder is destroyed before it.
    holder_ =
        std::make_unique<kite::PropertySpotHolder>(spot_.get(), dialog, path, false, kite::lang_property_manager_id);
    holder_->get_string("image", "",
                        properties::make_property_value_updater<const std::string&>(
                            [this](const std::string& image) { set_image(image); }));
}

ImageSpotProp::~ImageSpotProp() = default;

void ImageSpotProp::set_image(const std::string& path)
{
    // An empty path, which is also the default of the "image" property, clears the picture instead
    // of looking one up.
    spot_->set_image(path.empty() ? std::shared_ptr<Kite::Image>() : common_image(path));
}

// A null source yields an image that was never given a size, not a null pointer.
std::shared_ptr<Kite::MemoryImage> mirrored_copy(Kite::Image* source)
{
    auto copy = std::make_shared<Kite::MemoryImage>();
    if (source == nullptr)
        return copy;
    const int w = source->GetWidth();
    const int h = source->GetHeight();
    copy->Create(w, h);
    {
        // The inner scope ends the graphics object before the pixels are touched directly.
        Kite::Graphics g(copy.get());
        g.DrawImage(source, 0, 0);
    }
    std::uint32_t* bits = copy->GetBits();
    // Reverses each row in place. With w = 4, row 1 covers pixels 4 to 7, and a b c d becomes d c
    // b a. The cast to size_t keeps the offset from being multiplied as int.
    for (int y = 0; y < h; ++y)
        std::reverse(bits + static_cast<std::size_t>(y) * w, bits + static_cast<std::size_t>(y + 1) * w);
    // The pixels were changed through the raw pointer, so the image has to be told.
    copy->BitsChanged();
    copy->mRows = source->mRows;
    copy->mColumns = source->mColumns;
    return copy;
}

LevelUpControl::SkillSelecter::SkillSelecter(LevelUpControl* dialog, const std::string& name, bool view_only)
    : dialog_(dialog), name_(name), view_only_(view_only)
{
    layout_ = std::make_unique<kite::PropertyControlHolder>(this, "root/level_up/progresses/" + name,
                                                            kite::lang_property_manager_id);
    progress_ = std::make_unique<ProgressSpot>(this, name);
    selected_image_ = common_image("data/game/level_up/selected");
    hover_image_ = common_image("data/game/level_up/overed");
    // The pictures face the helper; the character's skills sit on the other side.
    if (!is_helper_skill(name)) {
        if (selected_image_)
            mirrored_selected_ = mirrored_copy(selected_image_.get());
        if (hover_image_)
            mirrored_hover_ = mirrored_copy(hover_image_.get());
        // Drawing uses only these two pointers, so the mirrored copies replace the originals here.
        // A picture that was not found stays null in both places.
        selected_image_ = mirrored_selected_;
        hover_image_ = mirrored_hover_;
    }
    set_hand_cursor(true);
}

LevelUpControl::SkillSelecter::~SkillSelecter()
{
    // The dialog holds its choice as a raw pointer, which must not outlive the selecter it points
    // to.
    if (dialog_ != nullptr && dialog_->selected_ == this)
        dialog_->selected_ = nullptr;
    progress_.reset();
    layout_.reset();
}

void LevelUpControl::SkillSelecter::select()
{
    // At most one selecter is the choice: the previous one loses its preview and its flag before
    // this one takes over. Selecting the current choice again passes through the same steps and
    // ends up selected.
    if (SkillSelecter* previous = dialog_->selected_) {
        previous->progress_->reset_next_progress();
        previous->is_selected_ = false;
        dialog_->selected_ = nullptr;
    }
    is_selected_ = true;
    dialog_->selected_ = this;
    if (view_only_)
        return;
    const auto it = dialog_->table_.find(name_);
    if (it != dialog_->table_.end())
        progress_->set_next_progress(choice_next_progress(it->second));
}

// Leaves the dialog without a choice if this was it; no other skill is picked. In that state
// on_level_up_pressed spends the level without raising a skill.
void LevelUpControl::SkillSelecter::deselect()
{
    progress_->reset_next_progress();
    is_selected_ = false;
    if (dialog_->selected_ == this)
        dialog_->selected_ = nullptr;
}

// Judged by the last position that on_event stored, from a move or a press. A release does not
// update it, nor does an event that was already handled.
bool LevelUpControl::SkillSelecter::is_hovered() { return hit_test(pointer_); }

kite::EventFilterResult LevelUpControl::SkillSelecter::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::events::CursorEvent*>(&event) != nullptr);
}

kite::EventHandleResult LevelUpControl::SkillSelecter::on_event(const kite::events::Event& event)
{
    // The choice is made by a whole click, as a button's: a release whose press began elsewhere (on the field,
    // as the dialog opened under the pointer) chooses nothing.
    if (const auto* release = dynamic_cast<const kite::SelectReleaseEvent*>(&event)) {
        // Releases are looked at before the handled check below, so that one taken by another
        // control still clears the press. Otherwise the old press could pair with a later release
        // and select the skill.
        const bool clicked = pressed_ && !event.is_handled() && hit_test(release->position());
        pressed_ = false;
        if (!clicked)
            return kite::EventHandleResult(false);
        select();
        return kite::EventHandleResult(true);
    }
    if (event.is_handled())
        return kite::EventHandleResult(false);
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        pointer_ = move->position();
        // A move is reported as not handled, because the other selecters skip handled events and
        // would keep an outdated pointer position.
        return kite::EventHandleResult(false);
    }
    if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        pointer_ = press->position();
        pressed_ = hit_test(pointer_);
        return kite::EventHandleResult(pressed_);
    }
    return kite::EventHandleResult(false);
}

void LevelUpControl::SkillSelecter::on_draw(Kite::Graphics* g)
{
    progress_->draw(g);
    // The choice takes precedence over hovering, so at most one overlay is drawn on the bar.
    if (is_selected_)
        g->DrawImage(selected_image_, 0, 0);
    else if (is_hovered())
        g->DrawImage(hover_image_, 0, 0);
}

LevelUpControl::LevelUpControl(GameSession* host, bool view_only)
    : host_(host), background_(kite::get_skin().image_by_path(background_path)),
      girl_(this, "root/level_up/girl", "common"), helper_(this, "root/level_up/helper", "common"),
      girl_highlight_(this, "root/level_up/girl", "common"), helper_highlight_(this, "root/level_up/helper", "common"),
      view_only_(view_only)
{
    level_up_button_ = std::make_unique<kite::StringButton>(*this, "root/level_up/level_up_button",
                                                            "root/button_styles/normal_small", nullptr);
    ok_button_ =
        std::make_unique<kite::StringButton>(*this, "root/level_up/ok", "root/button_styles/normal_small", nullptr);
    description_holder_ = std::make_unique<kite::PropertySpotHolder>(&description_, this, "root/level_up/description",
                                                                     false, kite::lang_property_manager_id);
    // The highlights share the layout paths of the plain figures and so take the same place. Their
    // pictures are set here, after construction, to replace the one named by the shared "image"
    // property.
    girl_highlight_.set_image("data/game/level_up/girl_highlight");
    helper_highlight_.set_image("data/game/level_up/helper_highlight");
    level_up_button_->set_on_pressed([this] { on_level_up_pressed(); });
    level_up_button_->set_text(kite::get_skin().get_text("root/button/level_up/@label"));
    ok_button_->set_on_pressed([this] { on_ok_pressed(); });
    ok_button_->set_text(kite::get_skin().get_text("root/button/ok/@label"));
    // Without its background the dialog keeps the size it has rather than reading an empty image.
    if (background_)
        set_dimensions(math::Dimensions2<int>(background_->GetWidth(), background_->GetHeight()));

    Game* game = host_->game();
    // The table must be filled before the loop and before any select, which looks up its preview
    // there.
    game->skills().make_choices(table_);
    const bool has_helper = game->helper() != nullptr;
    std::vector<SkillSelecter*> candidates;
    for (const auto& [name, choice] : table_) {
        add_skill(name);
        SkillSelecter* s = selecters_[name].get();
        // Locking applies only in level-up mode; when viewing, a helper skill can be a candidate
        // even without a helper.
        const bool locked = !view_only_ && !has_helper && is_helper_skill(name);
        s->progress_spot().set_progress(choice_progress(choice));
        // The preview starts level with the learned share, so a bar shows no gain until its skill
        // is selected.
        s->progress_spot().set_next_progress(choice_progress(choice));
        if (locked || choice.next_amounts.empty())
            s->disable();
        else
            candidates.push_back(s);
    }
    // With 3 candidates, a rand() of 7 picks index 1. If every skill is locked or complete,
    // nothing is selected, and the level-up button handles that case.
    if (!candidates.empty())
        candidates[static_cast<std::size_t>(rand()) % candidates.size()]->select();
    level_up_button_->set_visible(!view_only_);
    ok_button_->set_visible(view_only_);
    if (!view_only_)
        kite::play_sound("data/sounds/level_up", false, true);

    using properties::make_property_value_updater;
    description_holder_->get_string("font", "",
                                    make_property_value_updater<const std::string&>([this](const std::string& id) {
                                        // An id that yields no font leaves the current one in
                                        // place.
                                        if (auto font = needed_font(id))
                                            description_.set_font(font);
                                    }));
    description_holder_->get_color(
        "color", Kite::Color(0, 0, 0),
        make_property_value_updater<const Kite::Color&>([this](const Kite::Color& c) { description_.set_color(c); }));
}

LevelUpControl::~LevelUpControl()
{
    // The holder works on the description spot and the button callbacks capture this, so they are
    // released first. The choice is cleared before the selecters it points into.
    description_holder_.reset();
    ok_button_.reset();
    level_up_button_.reset();
    selected_ = nullptr;
    selecters_.clear();
    icons_.clear();
}

LevelUpControl::SkillSelecter* LevelUpControl::selecter(const std::string& name) const
{
    const auto it = selecters_.find(name);
    return it == selecters_.end() ? nullptr : it->second.get();
}

void LevelUpControl::add_skill(const std::string& name)
{
    add_selecter(name);
    add_icon(name);
}

void LevelUpControl::add_selecter(const std::string& name)
{
    auto selecter = std::make_shared<SkillSelecter>(this, name, view_only_);
    add_child(*selecter);
    if (auto old = selecters_.find(name); old != selecters_.end()) {
        // The map may hold the last reference to the old selecter, so the choice must not keep
        // pointing at it. The replacement does not inherit the selection.
        if (selected_ == old->second.get())
            selected_ = nullptr;
        old->second->detach();
    }
    selecters_[name] = selecter;
}

void LevelUpControl::add_icon(const std::string& name)
{
    // Unlike the lock on the bars, this ignores view mode: without a helper, the helper's icons
    // use the "_disabled" picture there too.
    const bool disabled = host_->game()->helper() == nullptr && is_helper_skill(name);
    auto icon = std::make_shared<kite::StaticImage>(*this, "root/level_up/icons/" + name);
    icon->set_image(common_image("data/game/level_up/" + name + (disabled ? "_disabled" : "")));
    icons_.push_back(icon);
}

void LevelUpControl::on_level_up_pressed()
{
    Game* game = host_->game();
    if (selected_ == nullptr) {
        // Nothing left to improve: the level is spent all the same, so the player is never stuck here.
        if (!applied_) {
            game->use_level_ups(1);
            applied_ = true;
        }
        return;
    }
    if (applied_)
        return;
    // The lookup comes before the spending, so a skill missing from the table costs no level.
    const auto it = table_.find(selected_->name());
    if (it == table_.end())
        return;
    game->use_level_ups(1);
    game->skills().level_up(it->second);
    applied_ = true;
}

// Selecters are tried in name order, so the first name wins if two areas overlap. The result is
// null when nothing is hovered or selected.
LevelUpControl::SkillSelecter* LevelUpControl::described()
{
    for (const auto& [name, selecter] : selecters_)
        if (selecter->is_hovered())
            return selecter.get();
    return selected_;
}

void LevelUpControl::on_draw(Kite::Graphics* g)
{
    // release_background may have dropped the image, so it is fetched again at the next draw.
    if (!background_)
        background_ = kite::get_skin().image_by_path(background_path);
    if (background_)
        g->DrawImage(background_, 0, 0);
    SkillSelecter* d = described();
    const bool helper_described = d != nullptr && is_helper_skill(d->name());
    if (d != nullptr) {
        // A new text drops the spot's line layout, so it is set only when the described skill changes.
        const std::wstring text = kite::get_skin().get_text("root/level_desc/@" + d->name());
        if (text != description_.text())
            description_.set_text(text);
        description_.draw(g);
    }
    // The character is highlighted by default, also when no skill is described.
    girl_highlighted_ = !helper_described;
    if (helper_described)
        girl_.spot().draw(g);
    else
        girl_highlight_.spot().draw(g);
    helper_highlighted_ = false;
    // The helper is asked for at each draw. Without one, describing a helper skill leaves the
    // character plain and highlights nobody.
    if (host_->game()->helper() != nullptr) {
        helper_highlighted_ = helper_described;
        if (helper_described)
            helper_highlight_.spot().draw(g);
        else
            helper_.spot().draw(g);
    }
}

} // namespace oxlin::brackenfold
