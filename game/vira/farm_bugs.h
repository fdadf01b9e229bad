#pragma once
// The bugs on a farm and the waves that bring them (BugArriver), as the farm holds and drives them: it advances them
// with its frames, sends them off with its day, applies the player's cursor and click to them and puts them in its
// saved form at their places. The bugs walk the farm's grid and eat its plants, so they stand in a room above the
// farm: the bugs' room makes a farm's bugs (BugSwarm, game/bugs/bug_swarm.h) through the maker it fills before
// main. The rooms above reach the bugs themselves through bugs() and arriver().
#include <functional>
#include <list>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Bug;
class BugArriver;
class FarmGame;
class Vira;

class FarmBugs {
public:
    using Maker = std::function<std::unique_ptr<FarmBugs>(Vira* farm)>;
    // Filled by the bugs' room before main.
    static Maker& maker();
    // The bugs of a new farm; without a maker no farm can be made (std::logic_error).
    static std::unique_ptr<FarmBugs> make(Vira* farm);

    virtual ~FarmBugs() = default;

    virtual std::list<boost::shared_ptr<Bug>>& bugs() = 0;
    virtual const std::list<boost::shared_ptr<Bug>>& bugs() const = 0;
    virtual BugArriver& arriver() = 0;
    virtual const BugArriver& arriver() const = 0;

    // (Re)reads the waves and the arrival points of the farm's location.
    virtual void load_waves() = 0;
    // One frame of the bugs: a bug killed in the last frame leaves, the others move.
    virtual void update_bugs(float dt) = 0;
    // One step of the waves' schedule.
    virtual void update_waves(float dt) = 0;
    // The end of the day: the bugs leave and the pauses running now are cut short.
    virtual void end_day() = 0;

    // A new bug of the kind at the point; a kind that cannot be set up is reported in a message box and dropped.
    virtual void add_bug(const std::string& kind, const math::Point2<int>& point) = 0;
    // Whether a bug lies under the point, looked for from the last bug to the first (the one on top). The first one
    // found while hint_shown is false asks for its hint and sets hint_shown.
    virtual bool bug_cursor_at(const math::Point2<int>& point, bool& hint_shown) = 0;
    // Every bug under the point takes the player's blow, scaled by the game's weapon and skills; a killed one is
    // told to the game's events and gives its experience. True when a bug was hit.
    virtual bool hit_bugs_at(const math::Point2<int>& point, FarmGame& game) = 0;

    // The farm's saved form holds the waves' state and, at another place, the bugs.
    virtual void write_waves(io::OStream& stream) const = 0;
    virtual void read_waves(io::IStream& stream) = 0;
    virtual void write_bugs(io::OStream& stream) const = 0;
    virtual void read_bugs(io::IStream& stream) = 0;
};

} // namespace oxlin::brackenfold
