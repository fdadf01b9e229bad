/*
 * Turns a kind's entry in the data table into a living bug and runs it through walking, eating,
 * blows, and death or change. load_config supplies the values and load_animations the pictures, in
 * that order, since the second depends on the first for reincorn. Each update advances the walker,
 * then the one spot that current_state picks, so life, the hit flags and the walker together
 * decide what is seen. A blow alters life at once, but its animation shows from the next update.
 * Saving keeps the kind, life and walker; loading derives the rest from the table.
 */
#include "game/bugs/bug.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "game/services/game_documents.h"
#include "game/bugs/bug_animation_selecter.h"
#include "game/bugs/bug_testing.h"
#include "game/items/farm_game.h"
#include "game/services/field_geometry.h"
#include "game/vira/game_events.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/resources/animation_data.h"
#include "oxlin_kite/sound/sound_api.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

namespace {

const char* const bug_table = "bugs";

// Shared by all bugs and empty at first, which turns the forced failure off. Only init consults
// it, so a loaded bug or a change of kind does not trigger it.
std::string& failing_kind()
{
    static std::string kind;
    return kind;
}

// The frame size of the spot's image, zeros without one.
} // namespace

namespace testing {

void set_failing_bug_kind(const std::string& kind) { failing_kind() = kind; }

} // namespace testing

Bug::Bug(const std::string& kind, float x, float y, Vira* vira) : vira_(vira), walker_(this, x, y), name_(kind) {}

Bug::Bug(Vira* vira) : vira_(vira), walker_(this) {}

Bug::~Bug() = default;

void Bug::init()
{
    if (!failing_kind().empty() && failing_kind() == name_)
        throw std::runtime_error("bug kind set to fail: " + name_);
    set_kind(name_);
    load_animations();
}

// Leaves the old kind's spots in place, so load_animations has to follow before the new kind can
// be shown.
void Bug::set_kind(const std::string& new_kind)
{
    // The name may be this bug's own "reincorn", which is cleared below.
    const std::string kind = new_kind;
    items_.clear();
    reincorn_.clear();
    name_ = kind;
    load_config();
    // Must follow load_config, which has just read the new kind's max_life_.
    life_ = max_life_;
}

void Bug::load_config()
{
    table_has_entry(bug_table, "root/bugs/" + name_, "bug", name_);
    // The updaters write into this bug's own fields. The holder stays with the bug until the next
    // load_config replaces it.
    holder_ = std::make_unique<kite::KitePropertyHolder>("root/bugs/" + name_, bug_table);
    kite::KitePropertyHolder& h = *holder_;
    h.get_int("speed", 50, properties::make_value_updater(&speed_));
    h.get_int("attack", 1, properties::make_value_updater(&attack_));
    h.get_float("life", 5.0f, properties::make_value_updater(&max_life_));
    h.get_int("exp", 5, properties::make_value_updater(&exp_));
    h.get_int("obst_radius", 25, properties::make_value_updater(&obst_radius_));
    h.get_int("click_radius", 25, properties::make_value_updater(&click_radius_));
    h.get_string("reincorn", "", properties::make_value_updater(&reincorn_));
    h.get_string("items", "",
                 properties::make_property_value_updater<const std::string&>(
                     [this](const std::string& text) { set_items(text); }));
}

void Bug::set_items(const std::string& text)
{
    items_.clear();
    split_list(text, items_);
}

void Bug::load_animations()
{
    load_animation("move", move_anims_);
    load_animation("stand", stand_anims_);
    load_animation("eat", eat_anims_);
    load_animation("hit", hit_anims_);
    if (!reincorn_.empty())
        load_animation("reincorn", reincorn_anims_);
    else
        reincorn_anims_.clear();
    // The order must match SpotState, because the enum value is the index here and in
    // first_spots_. The raw pointers lead into blocks owned by the lists, so they have to be taken
    // again whenever a list is replaced.
    const Spots* states[spot_states] = {&move_anims_, &stand_anims_, &eat_anims_, &hit_anims_, &reincorn_anims_};
    for (int state = 0; state < spot_states; ++state)
        first_spots_[state] = states[state]->empty() ? nullptr : states[state]->front().get();
}

void Bug::load_animation(const std::string& state, Spots& spots)
{
    if (vira_ == nullptr || vira_->farm_game() == nullptr)
        throw std::runtime_error("A bug without a game has no animations: " + name_);
    const std::string kind_path = "root/bugs/" + name_;
    kite::KitePropertyHolder kind(kind_path, bug_table);
    const std::string folder = kind.get_string("folder", name_);
    const BugAnimationSelecter::Images& images =
        vira_->farm_game()->bug_animation_selecter(state).animations(name_, folder);

    // Images are shared between bugs of a kind, but the spots are new for each bug, so every bug
    // keeps its own playing position.
    spots = make_direction_spots(name_, state, images, [this](kite::AnimationSpot& spot) { place_spot(spot); });
}

const Bug::Spots& Bug::animations(const std::string& state) const
{
    if (state == "move")
        return move_anims_;
    if (state == "eat")
        return eat_anims_;
    if (state == "hit")
        return hit_anims_;
    if (state == "reincorn")
        return reincorn_anims_;
    return stand_anims_;
}

// The first match wins: a blow covers everything, a change covers movement, and walking covers
// eating. A bug at zero life without reincorn spots falls through to the last three.
Bug::SpotState Bug::current_state() const
{
    if (show_hit_)
        return spots_hit;
    if (life_ == 0.0f && first_spots_[spots_reincorn] != nullptr)
        return spots_reincorn;
    if (!walker_.path().empty())
        return spots_move;
    if (walker_.is_eating())
        return spots_eat;
    return spots_stand;
}

const Bug::Spots& Bug::current_animations() const
{
    const Spots* states[spot_states] = {&move_anims_, &stand_anims_, &eat_anims_, &hit_anims_, &reincorn_anims_};
    return *states[current_state()];
}

kite::AnimationSpot* Bug::spot_of(SpotState state) const
{
    // Read from where the state's spots lie rather than through its list, which an update would have to fetch.
    const auto d = static_cast<std::uint32_t>(walker_.direction());
    // A negative direction becomes a huge unsigned number, -1 turning into 4294967295, so the
    // single test d < 8 rejects both ends of the range.
    kite::AnimationSpot* first = first_spots_[state];
    return first != nullptr && d < 8 ? first + d : nullptr;
}

kite::AnimationSpot* Bug::current_spot() const { return spot_of(current_state()); }

void Bug::place_spot(kite::AnimationSpot& spot) const
{
    // Centres the frame on the walker. The halves are whole numbers, so a frame 51 wide is shifted
    // left by 25.
    const math::Dimensions2<int> size = frame_size(spot);
    spot.set_position_f(walker_.x() - static_cast<float>(size.width / 2),
                        walker_.y() - static_cast<float>(size.height / 2));
}

std::int32_t Bug::depth() const
{
    // Gives the lower edge of the frame: y 120.7 with a frame 50 high yields 120 + 25 = 145.
    // Without a spot it is y alone.
    const kite::AnimationSpot* spot = current_spot();
    const int half = spot ? frame_size(*spot).height / 2 : 0;
    return static_cast<std::int32_t>(walker_.y()) + half;
}

void Bug::draw(Kite::Graphics* graphics)
{
    kite::AnimationSpot* spot = current_spot();
    if (spot == nullptr)
        return;
    place_spot(*spot);
    // The left-facing slots hold the right-facing images.
    const std::int32_t d = walker_.direction();
    // Slots 0, 4 and 6 were filled with the images of directions 1, 5 and 7, so this list must
    // agree with the selecter's load_order.
    spot->set_mirrored(d == 0 || d == 4 || d == 6);
    spot->draw(graphics);
}

void Bug::prefetch_state() const
{
    // From the shared count just before the bug (one block holds both), which the farm's pass takes a hold of, to
    // the walker's end.
    const char* const first = reinterpret_cast<const char*>(this) - 2 * sizeof(void*);
    const char* const last = reinterpret_cast<const char*>(&walker_ + 1);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
    // Steps of 64 from an unaligned start can miss the last cache line. From address 60 to 130 the
    // loop touches 60 and 124, and only this call reaches the line that begins at 128.
    __builtin_prefetch(last - 1);
}

void Bug::prefetch_parts() const
{
    if (const kite::AnimationSpot* shown = current_spot()) {
        const char* const bytes = reinterpret_cast<const char*>(shown);
        for (std::size_t line = 0; line < sizeof(kite::AnimationSpot); line += 64)
            __builtin_prefetch(bytes + line);
    }
    if (!walker_.path().empty())
        __builtin_prefetch(&walker_.path().front());
}

void Bug::update(float dt)
{
    // Raised before the walker's turn, so a struck bug stands still from this update until its hit
    // animation stops. After a killing blow this also lets the hit play out before the reincorn
    // spot is shown.
    if (hit_pending_) {
        show_hit_ = true;
        hit_pending_ = false;
    }
    if (!show_hit_ && life_ > 0.0f)
        walker_.update(dt);

    if (kite::AnimationSpot* spot = current_spot()) {
        spot->update(dt);
        place_spot(*spot);
        if (show_hit_ && !spot->is_playing())
            show_hit_ = false;
    }

    // Only the spot on show is advanced, so the reincorn spot, set playing when loaded, waits
    // until life is gone and the hit is over. Its end triggers the change within this same update,
    // which restores life before is_dead is asked again.
    const kite::AnimationSpot* changing = life_ <= 0.0f ? spot_of(spots_reincorn) : nullptr;
    if (changing != nullptr && !changing->is_playing()) {
        kite::play_sound("data/sounds/bug_changing", false, true);
        // Saved first because set_kind overwrites exp_. A kind worth 5 that changes into one worth
        // 7 leaves a bug worth 12.
        const std::int32_t earned = exp_;
        set_kind(reincorn_);
        // Killing the last kind rewards every stage.
        exp_ += earned;
        // Replaces the reincorn list, so the pointer in changing must not be used after this.
        load_animations();
    }

    // Fires once: from 3.0 with steps of 0.5 the sixth update reaches 0, and the outer test then
    // fails for good. A change of kind does not restart the timer.
    if (hint_timer_ > 0.0f) {
        hint_timer_ -= dt;
        if (hint_timer_ <= 0.0f)
            show_tutorial_hint();
    }
}

void Bug::hit(float damage)
{
    // A dead or changing bug takes no more blows, so its items cannot drop twice.
    if (life_ == 0.0f)
        return;
    hit_pending_ = true;
    // All eight directions restart, so the right one is fresh whichever way the bug faces.
    for (const auto& spot : hit_anims_) {
        spot->stop();
        spot->play();
    }
    life_ -= damage;
    if (life_ <= 0.0f) {
        // Clamped to exactly 0, since the early return above and current_state compare with
        // equality. Life 1.5 less damage 2 would otherwise stay at -0.5.
        life_ = 0.0f;
        show_hit_ = false;
        const auto d = static_cast<std::size_t>(walker_.direction());
        const bool changing = d < reincorn_anims_.size() && reincorn_anims_[d]->is_playing();
        if (!changing && vira_ != nullptr)
            vira_->drop_bug_items(items_, rounded(position()));
    }
    // Reported after life is reduced and items are dropped, so listeners see the bug as the blow
    // left it. The killing blow is reported too.
    if (vira_ != nullptr && vira_->farm_game() != nullptr)
        vira_->farm_game()->events().bug_hit(this, damage);
}

bool Bug::is_dead() const
{
    if (life_ > 0.0f)
        return false;
    // At zero life a bug still counts as alive while its reincorn animation plays, which keeps the
    // farm's pass from erasing it before the change.
    const auto d = static_cast<std::size_t>(walker_.direction());
    return !(d < reincorn_anims_.size() && reincorn_anims_[d]->is_playing());
}

void Bug::show_tutorial_hint()
{
    if (vira_ == nullptr || vira_->farm_game() == nullptr)
        return;
    vira_->farm_game()->queue_hint("vira_" + vira_->name(), "bug", rounded(position()));
}

void Bug::save(io::OStream& stream, const Bug& bug)
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, bug.name_);
    stream.write_pod(bug.life_);
    bug.walker_.save(stream);
}

void Bug::load(io::IStream& stream, Bug& bug)
{
    stream.read_pod<std::uint32_t>();
    io::read_string(stream, bug.name_);
    io::read_amount(stream, bug.life_);
    bug.walker_.load(stream);
    // Stops before a partly read name can be looked up in the table.
    if (!stream.good())
        return;
    // Not set_kind, which would refill life: a bug saved with 2 of 5 would return with 5.
    bug.load_config();
    bug.load_animations();
}

void write_bugs(io::OStream& stream, const std::list<boost::shared_ptr<Bug>>& bugs)
{
    io::write_list(stream, bugs, [](io::OStream& out, const boost::shared_ptr<Bug>& bug) { Bug::save(out, *bug); });
}

void read_bugs(io::IStream& stream, Vira* vira, std::list<boost::shared_ptr<Bug>>& bugs)
{
    bugs.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    // Counts are signed in the record: a negative one reads nothing.
    const auto n = static_cast<std::int32_t>(count);
    for (std::int32_t i = 0; i < n && stream.good(); ++i) {
        const auto bug = boost::make_shared<Bug>(vira);
        Bug::load(stream, *bug);
        // A bug whose record broke off is left out, while those read before it stay in the list.
        if (!stream.good())
            break;
        bugs.push_back(bug);
    }
}

} // namespace oxlin::brackenfold
