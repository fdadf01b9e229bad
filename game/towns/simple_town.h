#pragma once
// The kind of town the game makes: a Town with the statistics panel the town screen shows at its top. The panel
// exists only between create_stat_control and release_stat_control; its game-menu button reaches the town's menu
// flag at the next update. The panel is a control of the game's screens, which register its maker before main: the
// town sees only what TownStatPanel offers.
#include <functional>
#include <memory>
#include <string>

#include "game/towns/town.h"

namespace oxlin::brackenfold {

// The statistics panel as the town drives it.
class TownStatPanel {
public:
    // A new panel under the parent control, for the game.
    using Maker = std::function<std::unique_ptr<TownStatPanel>(kite::Control* parent, Game* game)>;
    // Filled by the screens before main; while it is empty a town shows no panel.
    static Maker& maker();

    virtual ~TownStatPanel() = default;
    // Its game-menu button was pressed since the request was last cleared.
    virtual bool is_menu_requested() const = 0;
    virtual void clear_menu_request() = 0;
    // One frame.
    virtual void tick(float step) = 0;
};

class SimpleTown : public Town {
public:
    SimpleTown(TownGame* game, const std::string& name);
    explicit SimpleTown(TownGame* game);
    ~SimpleTown() override;

    bool menu_requested() const override;
    void request_menu() override;
    // The town's flag and the panel's request.
    void clear_menu_request() override;
    // u32 version 0, then the town record.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;
    // Takes the panel's menu request into the town's flag, then lets the panel run its frame.
    void update(float dt) override;
    // A new panel under the parent; the one held before goes only after the new one is made.
    void create_stat_control(kite::Control* parent) override;
    void release_stat_control() override;

    TownStatPanel* stat_control() const { return stat_control_.get(); }

private:
    std::unique_ptr<TownStatPanel> stat_control_;
};

} // namespace oxlin::brackenfold
