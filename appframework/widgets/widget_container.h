#pragma once
// The base of the widget tree. A container keeps a z-ordered, non-owning list of child widgets, carries the update
// and draw passes down the tree, spreads redraw marks among overlapping siblings at the top level and reorders its
// children. The widget manager, the root of the tree, is itself a container; every widget is one too.
//
// The pass state (ModalFlags) travels down the tree by pointer so that reaching the modal widget switches the rest
// of the pass to the "over" flags.
#include <cstdint>
#include <list>

#include "appframework/base/point.h"
#include "appframework/base/rect.h"

namespace Kite {

class Graphics;
class Widget;
class WidgetManager;

// Bits of a widget's effective flags.
enum WidgetFlags {
    WIDGETFLAGS_UPDATE = 1,
    WIDGETFLAGS_MARK_DIRTY = 2,
    WIDGETFLAGS_DRAW = 4,
    WIDGETFLAGS_CLIP = 8,
    WIDGETFLAGS_ALLOW_MOUSE = 16,
    WIDGETFLAGS_ALLOW_FOCUS = 32,
};

struct FlagsModifier {
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

struct ModalFlags {
    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsOver = false;

    int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }
};

class WidgetContainer {
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual ~WidgetContainer();
    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void DisableWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool delete_widgets = false, bool recursive = false);
    virtual void SetFocus(Widget* widget);
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual Point GetAbsPos();
    virtual void MarkDirtyWidget(WidgetContainer* widget);
    virtual void MarkDirty();
    virtual void MarkDirtyFullWidget(WidgetContainer* widget);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(ModalFlags* flags);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateFractionAll(ModalFlags* flags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(ModalFlags* flags, Graphics* g);
    virtual void SystemColorsChangedAll();
    virtual void SystemColorsChanged();

    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator;
    std::uint32_t mLastWMUpdateCount = 0;
    int mUpdateCnt = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    FlagsModifier mWidgetFlagsMod;
    int mZOrder = 0;

protected:
    // Takes the widget out of the list, keeping a running update pass on the following child.
    void Unlink(WidgetList::iterator at);
};

// The tree operations the manager and the control layer share.
void StartAll(Widget* widget);
void StopAll(Widget* widget);
// The widget under (x, y), in the container's coordinates; found and the widget-relative point as out values.
Widget* FindWidgetAt(WidgetContainer* container, int x, int y, int flags, bool* found, int* widget_x, int* widget_y);
void InsertByZOrder(WidgetContainer* container, WidgetContainer::WidgetList::iterator from, Widget* widget);
void DetachFromManager(Widget* widget);

} // namespace Kite
