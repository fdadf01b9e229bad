#pragma once
// Files dragged from the desktop onto the application window, handed to listeners that each occupy a
// rectangle of the window. One manager per process (create, instance, destroy); the window takes drops from
// its first listener on and stops with the last one. Of the listeners under the point, the one added last that
// accepts drops follows the drag (enter, over, leave); the drop itself goes to the one added last under the
// point, whether or not it accepts drops, with the files read when the drag entered. Points are client
// coordinates of the application window.
//
// Nothing in the game makes the manager; the application only destroys it on shutdown.
#include <memory>
#include <string>
#include <vector>

#include "appframework/base/point.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class DropListener {
public:
    virtual ~DropListener() = default;
    // The top-left corner, in client coordinates.
    virtual Kite::Point position() = 0;
    virtual math::Dimensions2<int> size() = 0;
    virtual void on_drag_enter(const Kite::Point& point, const std::vector<std::string>& files) = 0;
    virtual void on_drag_over(const Kite::Point& point) = 0;
    virtual void on_drag_leave() = 0;
    virtual void on_drop(const Kite::Point& point, const std::vector<std::string>& files) = 0;
    virtual bool accepts_drop() = 0;
};

class DropManager {
public:
    // Makes the instance (and starts OLE) when there is none.
    static void create();
    // Ends the instance: the window no longer takes drops, the listeners are forgotten (not deleted), and OLE
    // is ended.
    static void destroy();
    static DropManager* instance();

    // Not owned. The first one makes the application window take drops.
    void add_listener(DropListener* listener);
    // Removes its first entry; the last one leaves the window without drops.
    void remove_listener(DropListener* listener);
    DropListener* current_listener() const;
    bool is_dragging() const;

    struct Impl;

private:
    DropManager();
    ~DropManager();
    DropManager(const DropManager&) = delete;
    DropManager& operator=(const DropManager&) = delete;

    std::unique_ptr<Impl> impl_;
};

} // namespace oxlin::kite
