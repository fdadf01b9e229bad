#pragma once
// The shared images of one animation state ("move", "stand", "eat", "hit", "reincorn") of the bug kinds: the first
// bug of a kind that needs the state loads its eight direction images through the skin, every later bug of the
// kind gets the same image objects and makes its own spots over them. The left-facing slots hold the right-facing
// images (the bug mirrors them when drawing), so at most five distinct images load per kind and state.
//
// The bug-loading screen fills the game's selecters from its worker thread while the main thread asks which kinds
// are loaded, so every lookup and load runs under the selecter's lock. Entries are only ever added.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin/core/critical_section.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class AnimationSpot;
class KitePropertyHolder;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Vira;

class BugAnimationSelecter {
public:
    using Images = std::vector<std::shared_ptr<Kite::Image>>;

    explicit BugAnimationSelecter(const std::string& state);
    ~BugAnimationSelecter();
    BugAnimationSelecter(const BugAnimationSelecter&) = delete;
    BugAnimationSelecter& operator=(const BugAnimationSelecter&) = delete;

    const std::string& state() const { return state_; }
    // The kind's eight images by direction code, loaded on the first request from "data/bugs/<folder>/<state>/";
    // later requests get the stored images whatever folder they name. The vector stays where it is for the
    // selecter's life.
    const Images& animations(const std::string& kind, const std::string& folder);
    // The stored path of a slot, the kind's eight paths made on the first request.
    std::string image_path(const std::string& kind, const std::string& folder, std::int32_t direction);
    bool has_kind(const std::string& kind) const;

private:
    const std::vector<std::string>& paths_of(const std::string& kind, const std::string& folder);

    std::string state_;
    std::map<std::string, Images> images_;
    std::map<std::string, std::vector<std::string>> paths_;
    // The frame-grid bindings of the loaded images.
    std::list<boost::shared_ptr<kite::KitePropertyHolder>> holders_;
    mutable Kite::CriticalSection lock_;
};

// The eight direction spots of one state of a bug-table kind over its images, timed as "root/bugs/<kind>/anims/
// <state>" says (play time, loop, additive), each placed by the caller and playing. They lie in one array, in
// direction order: the spot of direction d is &*spots[0] + d.
std::vector<boost::shared_ptr<kite::AnimationSpot>>
make_direction_spots(const std::string& kind, const std::string& state, const BugAnimationSelecter::Images& images,
                     const std::function<void(kite::AnimationSpot&)>& place);

// Whether the game's "stand" selecter holds the kind: the day's kinds must be loaded before the day starts.
bool is_bug_kind_loaded(Vira* vira, const std::string& kind);

} // namespace oxlin::brackenfold
