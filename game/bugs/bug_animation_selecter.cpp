#include "game/bugs/bug_animation_selecter.h"

#include <array>

#include <boost/make_shared.hpp>

#include "appframework/image/image.h"
#include "game/items/farm_game.h"
#include "game/vira/direction.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

// Each slot and the direction whose image it shows, in the order they load; the left-facing slots come last and
// find their right-facing images in the skin's cache.
const std::int32_t load_order[8][2] = {{2, 2}, {5, 5}, {1, 1}, {7, 7}, {3, 3}, {4, 5}, {0, 1}, {6, 7}};

} // namespace

BugAnimationSelecter::BugAnimationSelecter(const std::string& state) : state_(state) {}

BugAnimationSelecter::~BugAnimationSelecter() = default;

// The caller must hold lock_. Paths are stored by kind alone: folder "ant" in state "eat" gives
// "data/bugs/ant/eat/" plus each direction's name, and a different folder named later for the same
// kind changes nothing.
const std::vector<std::string>& BugAnimationSelecter::paths_of(const std::string& kind, const std::string& folder)
{
    auto it = paths_.find(kind);
    if (it == paths_.end()) {
        std::vector<std::string> paths;
        const std::string base = "data/bugs/" + folder + "/" + state_ + "/";
        for (std::int32_t d = 0; d < 8; ++d)
            paths.push_back(base + direction_name(d));
        it = paths_.emplace(kind, std::move(paths)).first;
    }
    return it->second;
}

std::string BugAnimationSelecter::image_path(const std::string& kind, const std::string& folder, std::int32_t direction)
{
    Kite::CritSectLock guard(lock_);
    // The result is copied out while the lock is still held. A direction outside 0 to 7, negative
    // ones included, makes at() throw.
    return paths_of(kind, folder).at(static_cast<std::size_t>(direction));
}

const BugAnimationSelecter::Images& BugAnimationSelecter::animations(const std::string& kind, const std::string& folder)
{
    Kite::CritSectLock guard(lock_);
    const auto found = images_.find(kind);
    if (found != images_.end())
        return found->second;

    Images images(8);
    const std::vector<std::string>& paths = paths_of(kind, folder);
    // The pair {4, 5} puts the picture of path 5 into slot 4, so paths 0, 4 and 6 are built but
    // never loaded here.
    for (const auto& [slot, from] : load_order)
        images[static_cast<std::size_t>(slot)] = kite::get_skin().image_by_path(paths[static_cast<std::size_t>(from)]);

    const std::string grid_path = "root/bugs/" + kind + "/anims/" + state_;
    for (const std::shared_ptr<Kite::Image>& image : images) {
        auto holder = boost::make_shared<kite::KitePropertyHolder>(grid_path, "bugs");
        // Kept so that the bindings last beyond this call. The updaters hold raw image pointers,
        // which stay valid because images_ keeps its entries and, being declared before holders_,
        // is destroyed after it.
        holders_.push_back(holder);
        // A missing picture is whatever the skin answers for it; without an image there is no grid to set.
        Kite::Image* target = image.get();
        holder->get_int("anim_rows", 1, properties::make_property_value_updater<int>([target](int rows) {
                            if (target)
                                target->mRows = rows;
                        }));
        holder->get_int("anim_cols", 1, properties::make_property_value_updater<int>([target](int cols) {
                            if (target)
                                target->mColumns = cols;
                        }));
    }
    // Only now is the kind visible to has_kind: the lock covers the whole load.
    return images_.emplace(kind, std::move(images)).first->second;
}

bool BugAnimationSelecter::has_kind(const std::string& kind) const
{
    Kite::CritSectLock guard(lock_);
    return images_.count(kind) != 0;
}

bool is_bug_kind_loaded(Vira* vira, const std::string& kind)
{
    if (vira == nullptr || vira->farm_game() == nullptr)
        return false;
    return vira->farm_game()->bug_animation_selecter("stand").has_kind(kind);
}

std::vector<boost::shared_ptr<kite::AnimationSpot>>
make_direction_spots(const std::string& kind, const std::string& state, const BugAnimationSelecter::Images& images,
                     const std::function<void(kite::AnimationSpot&)>& place)
{
    kite::KitePropertyHolder anim("root/bugs/" + kind + "/anims/" + state, "bugs");
    const float play_time = anim.get_float("play_time", 1.0f);
    const bool loop = anim.get_bool("loop", true);
    const bool additive = anim.get_bool("additive", false);

    // The eight spots side by side in one block, which each entry shares: an update reads the one on show at its
    // place in the block, next to the others of its owner.
    const auto block = boost::make_shared<std::array<kite::AnimationSpot, 8>>();
    std::vector<boost::shared_ptr<kite::AnimationSpot>> spots(8);
    for (std::size_t d = 0; d < 8; ++d) {
        const boost::shared_ptr<kite::AnimationSpot> spot(block, &(*block)[d]);
        spots[d] = spot;
        spot->set_animation(d < images.size() ? images[d] : nullptr);
        place(*spot);
        spot->set_play_time(play_time);
        spot->set_loop(loop);
        if (additive)
            spot->set_additive(true);
        spot->play();
    }
    return spots;
}

} // namespace oxlin::brackenfold
