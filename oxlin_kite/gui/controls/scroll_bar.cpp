/*
 * Draws a list's scroll bar from skin images and turns presses and scrolling into list movement. A
 * button press moves the bar's value by one through SetValue, and the scroll listener passes
 * positions on to the attached list. Attaching sets three links together: the list's mScrollbar,
 * the listener's list and list_. The mouse handlers and Update pick the thumb's image and ask for
 * a repaint only when it changes; without a current image, drawing falls back on the framework.
 */
#include "oxlin_kite/gui/controls/scroll_bar.h"

#include <stdexcept>

#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace {

// The three looks of a thumb or button, in order, through the throwing lookup; a missing one ends the search
// (those found before it stay) and only a complete set shows.
bool find_looks(const std::string& normal, const std::string& active, const std::string& selected,
                std::shared_ptr<Kite::Image>& n, std::shared_ptr<Kite::Image>& a, std::shared_ptr<Kite::Image>& s)
{
    const Skin& skin = get_skin();
    try {
        n = skin.image(normal);
        a = skin.image(active);
        s = skin.image(selected);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void mark_dirty(Kite::Widget* widget)
{
    if (widget->mWidgetManager)
        widget->mWidgetManager->MarkDirtyFullWidget(widget);
}

} // namespace

ScrollBarButton::ScrollBarButton(ScrollBar* bar, int direction, const std::string& path)
    : Kite::ScrollbuttonWidget(direction, nullptr, direction), bar_(bar), direction_(direction)
{
    // The base constructor runs before listener_ exists, so it is given a null listener and the
    // pointer is set here.
    mButtonListener = &listener_;
    if (find_looks(path + "/normal", path + "/active", path + "/selected", normal_, active_, selected_))
        current_ = normal_;
    bar_->AddWidget(this);
}

ScrollBarButton::~ScrollBarButton()
{
    if (mParent)
        mParent->RemoveWidget(this);
}

void ScrollBarButton::show(const std::shared_ptr<Kite::Image>& image)
{
    current_ = image;
    mark_dirty(this);
}

void ScrollBarButton::Draw(Kite::Graphics* g)
{
    if (current_)
        g->DrawImage(current_, 0, 0);
    else
        Kite::ScrollbuttonWidget::Draw(g);
}

void ScrollBarButton::MouseEnter()
{
    Kite::ScrollbuttonWidget::MouseEnter();
    show(active_);
}

void ScrollBarButton::MouseLeave()
{
    Kite::ScrollbuttonWidget::MouseLeave();
    show(normal_);
}

void ScrollBarButton::MouseDownClicks(int x, int y, int click_code)
{
    show(selected_);
    Kite::ScrollbuttonWidget::MouseDownClicks(x, y, click_code);
}

void ScrollBarButton::MouseUpAt(int x, int y)
{
    Kite::ScrollbuttonWidget::MouseUpAt(x, y);
    show(active_);
}

void ScrollBarButton::BL::OnPress(int)
{
    const int d = button_->direction_;
    // Directions 1 and 3 lower the value, 2 and 4 raise it: at value 5, direction 3 asks for 4.
    // Other numbers do nothing.
    if (d < 1 || d > 4)
        return;
    ScrollBar* bar = button_->bar_;
    if (!bar->list())
        return;
    // One press is one step; holding does not repeat.
    bar->SetValue(bar->mValue + (d == 1 || d == 3 ? -1 : 1));
}

void ScrollBar::SBListener::ScrollPosition(int scrollbar_id, double position)
{
    if (list)
        list->ScrollPosition(scrollbar_id, position);
}

ScrollBar::ScrollBar(const std::string& path)
    : Kite::ScrollbarWidget(0, nullptr), listener_(std::make_shared<SBListener>())
{
    // The framework holds a raw pointer; listener_ owns the object and keeps it alive as long as
    // the bar needs it.
    mScrollListener = listener_.get();
    const Skin& skin = get_skin();
    const math::Dimensions2<int> size = skin.get_dimensions(path);
    Resize(0, 0, size.width, size.height);
    if (skin.attribute_exists(path + "/thumb", "dimensions"))
        thumb_height_ = skin.get_dimensions(path + "/thumb").height;
    // The skinned buttons take the place of the framework's own.
    RemoveWidget(mUpButton);
    RemoveWidget(mDownButton);
    // Both buttons are out of the child list before they are freed. The pointers are nulled before
    // the new buttons are built, so a throw there leaves the base destructor no freed pointer.
    delete mUpButton;
    delete mDownButton;
    mUpButton = nullptr;
    mDownButton = nullptr;
    // The button's constructor adds it to the bar, so no AddWidget follows.
    mUpButton = new ScrollBarButton(this, 1, path + "/buttons/up");
    mDownButton = new ScrollBarButton(this, 2, path + "/buttons/down");
    mUpButton->mDisabled = mDisabled;
    mDownButton->mDisabled = mDisabled;
    if (find_looks(path + "/thumb_normal", path + "/thumb_active", path + "/thumb_selected", thumb_normal_,
                   thumb_active_, thumb_selected_))
        thumb_current_ = thumb_normal_;
    try {
        background_ = skin.image(path + "/background");
    } catch (const std::exception&) {
    }
}

ScrollBar::~ScrollBar()
{
    if (list_) {
        list_->RemoveWidget(this);
        // Another bar may have taken over the list since, and its link must then stay.
        if (list_->mScrollbar == this)
            list_->mScrollbar = nullptr;
    }
    listener_->list = nullptr;
}

// The list must not be null, as it is read without a check. Attaching the same list again skips
// the removal, and the AddWidget if the bar is still its child, so the call then refreshes
// position, line count and page size.
void ScrollBar::set_list(Kite::ListWidget* list)
{
    if (list_ && list_ != list) {
        list_->RemoveWidget(this);
        if (list_->mScrollbar == this)
            list_->mScrollbar = nullptr;
    }
    ResizeScrollbar(list->mWidth - mWidth, 0, mWidth, mHeight);
    SetMaxValue(list->GetLineCount());
    SetPageSize(list->mPageSize);
    list->mScrollbar = this;
    listener_->list = list;
    list_ = list;
    if (!list->HasWidget(this))
        list->AddWidget(this);
}

int ScrollBar::GetThumbSize() { return thumb_height_ >= 0 ? thumb_height_ : Kite::ScrollbarWidget::GetThumbSize(); }

void ScrollBar::Draw(Kite::Graphics* g)
{
    if (!background_) {
        Kite::ScrollbarWidget::Draw(g);
        return;
    }
    g->DrawImage(background_, 0, 0);
    DrawThumb(g, 0, GetThumbPosition(), mWidth, GetThumbSize());
}

void ScrollBar::DrawThumb(Kite::Graphics* g, int x, int y, int width, int height)
{
    if (thumb_current_)
        g->DrawImage(thumb_current_, x, y);
    else
        Kite::ScrollbarWidget::DrawThumb(g, x, y, width, height);
}

bool ScrollBar::on_thumb(int x, int y)
{
    // A negative height means no fixed hit area, so the mouse handlers then choose the normal
    // look. The bottom edge is exclusive: top 20 and height 30 cover y from 20 to 49.
    if (thumb_height_ < 0)
        return false;
    const int top = GetThumbPosition();
    return x >= 0 && x < mWidth && y >= top && y < top + thumb_height_;
}

void ScrollBar::show_thumb(const std::shared_ptr<Kite::Image>& image)
{
    // Mouse moves and Update come here repeatedly, so an unchanged image must not cause a repaint.
    if (thumb_current_ == image)
        return;
    thumb_current_ = image;
    mark_dirty(this);
}

void ScrollBar::MouseMove(int x, int y)
{
    Kite::ScrollbarWidget::MouseMove(x, y);
    show_thumb(on_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseUpAt(int x, int y)
{
    Kite::ScrollbarWidget::MouseUpAt(x, y);
    show_thumb(on_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseLeave()
{
    Kite::ScrollbarWidget::MouseLeave();
    show_thumb(thumb_normal_);
}

// A mouse move during a drag puts back the active or normal look, so the held look is set again
// here while the thumb is pressed.
void ScrollBar::Update()
{
    Kite::ScrollbarWidget::Update();
    if (thumb_height_ >= 0 && mPressedOnThumb)
        show_thumb(thumb_selected_);
}

} // namespace oxlin::kite
