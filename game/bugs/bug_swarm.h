#pragma once
// A farm's bugs and the waves that bring them, as the farm holds them (FarmBugs, game/vira/farm_bugs.h): the list of
// living bugs in the order they came, the arriver of the farm's location, and the bugs' stages of the player's
// cursor and click. Every farm gets one through the maker this room fills before main.
#include <list>

#include <boost/shared_ptr.hpp>

#include "game/bugs/bug_arriver.h"
#include "game/vira/farm_bugs.h"

namespace oxlin::brackenfold {

class BugSwarm : public FarmBugs {
public:
    explicit BugSwarm(Vira* farm);
    ~BugSwarm() override;
    BugSwarm(const BugSwarm&) = delete;
    BugSwarm& operator=(const BugSwarm&) = delete;

    std::list<boost::shared_ptr<Bug>>& bugs() override { return bugs_; }
    const std::list<boost::shared_ptr<Bug>>& bugs() const override { return bugs_; }
    BugArriver& arriver() override { return arriver_; }
    const BugArriver& arriver() const override { return arriver_; }

    void load_waves() override;
    void update_bugs(float dt) override;
    void update_waves(float dt) override;
    void end_day() override;

    void add_bug(const std::string& kind, const math::Point2<int>& point) override;
    bool bug_cursor_at(const math::Point2<int>& point, bool& hint_shown) override;
    bool hit_bugs_at(const math::Point2<int>& point, FarmGame& game) override;

    void write_waves(io::OStream& stream) const override;
    void read_waves(io::IStream& stream) override;
    void write_bugs(io::OStream& stream) const override;
    void read_bugs(io::IStream& stream) override;

private:
    Vira* farm_;
    std::list<boost::shared_ptr<Bug>> bugs_;
    BugArriver arriver_;
};

} // namespace oxlin::brackenfold
