// The container's list keeping, passes and dirty spreading.
#include "appframework/widgets/widget_container.h"

#include <algorithm>

#include "appframework/image/drawing_record_testing.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

// Keeps a container's children in one list sorted by mZOrder, back to front, and runs the tree's
// passes over it. Updating and drawing go forward through the list, hit testing goes backward, and
// each pass applies the container's flag changes on the way down and restores them on the way up.
// Dirty marks travel up through the parents, and the topmost container spreads them to overlapping
// siblings. Attaching and detaching hand the manager pointer down the subtree. Removals go through
// Unlink, so that a running update walk survives them.
WidgetContainer::WidgetContainer() : mUpdateIterator(mWidgets.end()) {}

WidgetContainer::~WidgetContainer()
{
    // Children outlive their parent; they only forget it.
    for (Widget* child : mWidgets)
        child->mParent = nullptr;
}

Rect WidgetContainer::GetRect() { return Rect(mX, mY, mWidth, mHeight); }

// Each rectangle is in its own parent's coordinates, so the answer has meaning for siblings.
// Rectangles that just touch, such as 0 to 10 and 10 to 20, do not intersect.
bool WidgetContainer::Intersects(WidgetContainer* other)
{
    const Rect a = GetRect();
    const Rect b = other->GetRect();
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// When the erased child is the one being updated, the iterator already moves to its successor, and
// the flag tells the walk not to step again. With A, B, C and B removing itself, the walk goes on
// at C; an extra step would skip it.
void WidgetContainer::Unlink(WidgetList::iterator at)
{
    if (at == mUpdateIterator) {
        mUpdateIterator = mWidgets.erase(at);
        mUpdateIteratorModified = true;
    } else {
        mWidgets.erase(at);
    }
}

// Null and a child already in the list are ignored. A widget held by another container is not
// taken out of that one here, so remove it there first.
void WidgetContainer::AddWidget(Widget* widget)
{
    if (!widget || HasWidget(widget))
        return;
    InsertByZOrder(this, mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RecheckHover();
    }
    MarkDirty();
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    // Comes before the unlinking: the repaint mark made while detaching climbs through mParent and
    // looks the widget up in this list to find the siblings it uncovers.
    DetachFromManager(widget);
    widget->mParent = nullptr;
    Unlink(at);
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::DisableWidget(Widget*) {}

// Each child is detached before it is deleted, so its destructor finds no parent to leave. With
// deletion but no recursion, grandchildren survive and merely lose their parent pointer.
void WidgetContainer::RemoveAllWidgets(bool delete_widgets, bool recursive)
{
    while (!mWidgets.empty()) {
        Widget* child = mWidgets.front();
        RemoveWidget(child);
        if (recursive)
            child->RemoveAllWidgets(delete_widgets, recursive);
        if (delete_widgets)
            delete child;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

namespace {

// Depth first, each child before its own children: 1 when a is met first, 2 when b is, 0 when neither.
int first_met(WidgetContainer* container, Widget* a, Widget* b)
{
    for (Widget* child : container->mWidgets) {
        if (child == a)
            return 1;
        if (child == b)
            return 2;
        if (const int met = first_met(child, a, b))
            return met;
    }
    return 0;
}

} // namespace

// Children are drawn in list order, each before its own children, so the widget met first lies
// underneath. A parent therefore counts as below its descendants.
bool WidgetContainer::IsBelow(Widget* a, Widget* b) { return first_met(this, a, b) == 1; }

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mWidgets) {
        // Set directly, so that the child's own MarkDirty returns at once and does not start a
        // walk over its siblings.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

// Goes to the front of its own z order, not of the whole list: with orders 0, 0, 1, the first
// child ends up second, still behind the 1.
void WidgetContainer::BringToFront(Widget* widget)
{
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    Unlink(at);
    InsertByZOrder(this, mWidgets.end(), widget);
    widget->OnOrderChanged();
}

void WidgetContainer::BringToBack(Widget* widget)
{
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    Unlink(at);
    InsertByZOrder(this, mWidgets.begin(), widget);
    widget->OnOrderChanged();
}

// The z order outranks the reference, which just sets where the search starts. A reference that is
// not in this list makes the search start at the end, as in BringToFront.
void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    Unlink(at);
    InsertByZOrder(this, std::find(mWidgets.begin(), mWidgets.end(), reference), widget);
    widget->OnOrderChanged();
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    Unlink(at);
    auto from = std::find(mWidgets.begin(), mWidgets.end(), reference);
    if (from != mWidgets.end())
        ++from;
    InsertByZOrder(this, from, widget);
    widget->OnOrderChanged();
}

Point WidgetContainer::GetAbsPos()
{
    if (!mParent)
        return Point(mX, mY);
    const Point p = mParent->GetAbsPos();
    return Point(p.mX + mX, p.mY + mY);
}

void WidgetContainer::MarkDirtyWidget(WidgetContainer* widget)
{
    // Also ends the recursion: overlapping siblings mark one another, and each is handled once
    // until drawing clears its mark.
    if (widget->mDirty)
        return;
    MarkDirty();
    widget->mDirty = true;
    // A nested container has already passed the mark up, so sibling overlap is worked out in the
    // topmost container alone.
    if (mParent)
        return;
    // What shows through a widget with alpha must be painted again too, so the siblings behind it
    // are needed as well.
    if (widget->mHasAlpha) {
        MarkDirtyFullWidget(widget);
        return;
    }
    auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    for (++at; at != mWidgets.end(); ++at) {
        Widget* front = *at;
        if (front->mVisible && front->Intersects(widget))
            MarkDirtyWidget(front);
    }
}

void WidgetContainer::MarkDirty()
{
    if (mParent)
        mParent->MarkDirtyWidget(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFullWidget(WidgetContainer* widget)
{
    MarkDirtyFull();
    widget->mDirty = true;
    if (mParent)
        return;
    const auto at = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end())
        return;
    // The area of the widget inside this container: an opaque sibling behind it that covers it ends the walk.
    const Rect area = widget->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto behind = at; behind != mWidgets.begin();) {
        --behind;
        Widget* c = *behind;
        if (!c->mVisible)
            continue;
        // Both corners inside mean the whole area is covered. The far corner is one less than the
        // size, as Contains leaves out the far edges: x 10 and width 20 test 10 and 29.
        if (!c->mHasTransparencies && !c->mHasAlpha && c->Contains(area.x, area.y) &&
            c->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
            c->MarkDirty();
            break;
        }
        if (c->Intersects(widget))
            MarkDirtyWidget(c);
    }
    for (auto front = at; front != mWidgets.end(); ++front) {
        Widget* c = *front;
        if (c->mVisible && c->Intersects(widget))
            MarkDirtyWidget(c);
    }
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent)
        mParent->MarkDirtyFullWidget(this);
    else
        mDirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
}

// Clears the manager pointer of the children but not its own, which is the caller's task.
// DetachFromManager also calls this for each nested widget, so an override must bear being run
// more than once.
void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets) {
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
    if (manager->mPopupWidget == this)
        manager->mPopupWidget = nullptr;
}

void WidgetContainer::Update() { ++mUpdateCnt; }

void WidgetContainer::UpdateAll(ModalFlags* flags)
{
    const int over = flags->mOverFlags;
    const int under = flags->mUnderFlags;
    flags->mOverFlags = mWidgetFlagsMod.Apply(over);
    flags->mUnderFlags = mWidgetFlagsMod.Apply(under);

    if (flags->GetFlags() & WIDGETFLAGS_MARK_DIRTY)
        MarkDirty();
    if (!mWidgetManager) {
        flags->mOverFlags = over;
        flags->mUnderFlags = under;
        return;
    }
    // The stored count lets Update run once per manager tick, even when the walk reaches this
    // container twice in the same tick.
    if ((flags->GetFlags() & WIDGETFLAGS_UPDATE) &&
        mLastWMUpdateCount != static_cast<std::uint32_t>(mWidgetManager->mUpdateCnt)) {
        mLastWMUpdateCount = static_cast<std::uint32_t>(mWidgetManager->mUpdateCnt);
        Update();
    }
    // A child may remove itself or a sibling while it updates; Unlink keeps the walk on the next child.
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        // Not put back after the loop, so what is visited after the base modal widget keeps the
        // setting, in the containers further up too.
        if (child == mWidgetManager->mBaseModalWidget)
            flags->mIsOver = true;
        child->UpdateAll(flags);
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    // Left set for the case where a child's update walks this same container again: the inner walk
    // leaves the iterator at the end, and the outer one must not step past it.
    mUpdateIteratorModified = true;
    flags->mOverFlags = over;
    flags->mUnderFlags = under;
}

void WidgetContainer::UpdateFraction(float) {}

// The same walk as UpdateAll, but it runs without a manager and has no check against a second call
// in one tick.
void WidgetContainer::UpdateFractionAll(ModalFlags* flags, float fraction)
{
    const int over = flags->mOverFlags;
    const int under = flags->mUnderFlags;
    flags->mOverFlags = mWidgetFlagsMod.Apply(over);
    flags->mUnderFlags = mWidgetFlagsMod.Apply(under);
    if (flags->GetFlags() & WIDGETFLAGS_UPDATE)
        UpdateFraction(fraction);
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (mWidgetManager && child == mWidgetManager->mBaseModalWidget)
            flags->mIsOver = true;
        child->UpdateFractionAll(flags, fraction);
        if (!mUpdateIteratorModified)
            ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
    flags->mOverFlags = over;
    flags->mUnderFlags = under;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(ModalFlags* flags, Graphics* g)
{
    const int over = flags->mOverFlags;
    const int under = flags->mUnderFlags;
    flags->mOverFlags = mWidgetFlagsMod.Apply(over);
    flags->mUnderFlags = mWidgetFlagsMod.Apply(under);

    if (mClip && (flags->GetFlags() & WIDGETFLAGS_CLIP))
        g->ClipRect(0, 0, mWidth, mHeight);

    WidgetManager* manager = mWidgetManager;
    WidgetsFaderEffect* effect = manager ? manager->mFaderEffect.get() : nullptr;
    Widget* target = manager ? manager->mFaderTarget : nullptr;
    // The effect composes its picture when the walk reaches its target. While it is active and the
    // target visible, widgets are handed to its DrawWidget below in place of their own Draw.
    if (effect && effect->IsActive() && target == this && target->mVisible) {
        g->PushState();
        effect->Compose(g);
        g->PopState();
    }
    const bool draw = (flags->GetFlags() & WIDGETFLAGS_DRAW) != 0;
    const void* drawn_before =
        testing::drawing_record() != nullptr && draw ? testing::note_drawn_widget(g, this, mWidth, mHeight) : nullptr;
    if (effect && effect->IsActive() && target && target->mVisible) {
        if (draw)
            effect->DrawWidget(static_cast<Widget*>(this));
    } else if (draw) {
        if (mWidgets.empty()) {
            Draw(g);
        } else {
            // The children start from copies of this graphics, so state that Draw leaves behind
            // would reach them. A container without children has nobody to protect.
            g->PushState();
            Draw(g);
            g->PopState();
        }
    }

    for (Widget* child : mWidgets) {
        if (!child->mVisible)
            continue;
        if (manager && child == manager->mBaseModalWidget)
            flags->mIsOver = true;
        // A copy for each child keeps its offset and clip away from the next sibling.
        Graphics copy(*g);
        copy.Translate(child->mX, child->mY);
        StartAll(child);
        child->DrawAll(flags, &copy);
        // Cleared after the drawing, so a mark the child puts on itself while it draws is dropped.
        // Hidden children are skipped above and keep theirs.
        child->mDirty = false;
    }
    if (testing::drawing_record() != nullptr && draw)
        testing::restore_drawn_widget(drawn_before);
    flags->mOverFlags = over;
    flags->mUnderFlags = under;
}

void WidgetContainer::SystemColorsChangedAll()
{
    SystemColorsChanged();
    for (Widget* child : mWidgets)
        child->SystemColorsChangedAll();
}

void WidgetContainer::SystemColorsChanged() {}

void StartAll(Widget* widget)
{
    if (!widget->mStarted) {
        // Set before the hook, so an OnStart that leads back here does not start the widget again.
        widget->mStarted = true;
        widget->OnStart();
    }
    for (Widget* child : widget->mWidgets)
        child->OnStart();
}

void StopAll(Widget* widget)
{
    if (widget->mStarted) {
        widget->mStarted = false;
        widget->OnStop();
    }
    for (Widget* child : widget->mWidgets)
        child->OnStop();
}

// Searches from the front and returns the innermost hit, with the point in that widget's own
// coordinates. Children are tried before the child's bounds are checked, so one that sticks out of
// its parent can be hit, as can children of a widget whose mMouseVisible is off. The two
// coordinates are written on a hit alone.
Widget* FindWidgetAt(WidgetContainer* container, int x, int y, int flags, bool* found, int* widget_x, int* widget_y)
{
    flags = container->mWidgetFlagsMod.Apply(flags);
    WidgetManager* manager = container->mWidgetManager;
    bool below_modal = false;
    for (auto at = container->mWidgets.rbegin(); at != container->mWidgets.rend(); ++at) {
        Widget* child = *at;
        int child_flags = child->mWidgetFlagsMod.Apply(flags);
        if (below_modal && manager)
            child_flags = manager->mBelowModalFlagsMod.Apply(child_flags);
        if ((child_flags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible) {
            bool inner_found = false;
            Widget* inner =
                FindWidgetAt(child, x - child->mX, y - child->mY, child_flags, &inner_found, widget_x, widget_y);
            if (inner || inner_found) {
                *found = true;
                return inner;
            }
            if (child->mMouseVisible) {
                const Rect inset = child->GetInsetRect();
                if (x >= inset.x && x < inset.x + inset.width && y >= inset.y && y < inset.y + inset.height &&
                    child->IsPointVisible(x - child->mX, y - child->mY)) {
                    *widget_x = x - child->mX;
                    *widget_y = y - child->mY;
                    *found = true;
                    return child;
                }
            }
        }
        // Set after the modal widget itself has been tried, so the restriction falls on the
        // siblings behind it and, through child_flags, on their subtrees.
        if (manager && child == manager->mBaseModalWidget)
            below_modal = true;
    }
    *found = false;
    return nullptr;
}

// Keeps the list in rising mZOrder, with from as the wish for a place among equals. Inserting 3
// into 0, 0, 5 from the beginning stops at 5, steps back to the second 0 and lands between them.
void InsertByZOrder(WidgetContainer* container, WidgetContainer::WidgetList::iterator from, Widget* widget)
{
    auto& list = container->mWidgets;
    auto at = from;
    for (; at != list.end(); ++at) {
        if ((*at)->mZOrder >= widget->mZOrder) {
            // An equal sibling is a fitting place and nothing precedes the first one; any other
            // stop may have gone past lower siblings, so the backward search settles it.
            if (at == list.begin() || (*at)->mZOrder == widget->mZOrder) {
                list.insert(at, widget);
                return;
            }
            break;
        }
    }
    // Backward from there (or from the end) to the first sibling not above the new one.
    while (at != list.begin()) {
        auto behind = std::prev(at);
        if ((*behind)->mZOrder <= widget->mZOrder) {
            list.insert(at, widget);
            return;
        }
        at = behind;
    }
    list.push_front(widget);
}

// Works from the leaves up and clears the manager's references to each widget, since the caller
// may destroy it right afterwards. Without a manager there is nothing to undo.
void DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->mWidgetManager;
    if (!manager)
        return;
    for (Widget* child : widget->mWidgets)
        DetachFromManager(child);
    manager->DisableWidget(widget);
    // A modal record that kept this widget would later hand back a pointer to something removed.
    for (auto& record : manager->mModalStack) {
        if (record.mPrevModalWidget == widget)
            record.mPrevModalWidget = nullptr;
        if (record.mPrevFocusWidget == widget)
            record.mPrevFocusWidget = nullptr;
    }
    widget->RemovedFromManager(manager);
    // Called on the widget itself, this climbs to the parent, so the pointer to it must still be
    // set.
    widget->MarkDirtyFullWidget(widget);
    widget->mWidgetManager = nullptr;
}

} // namespace Kite
