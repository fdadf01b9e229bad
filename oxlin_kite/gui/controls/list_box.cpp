/*
 * Connects the framework's list widget to callbacks and a skin. Each box registers for an id while
 * it is being built, and one shared listener uses that id to pass clicks and highlight changes on
 * to the box's virtual methods. The box keeps the full texts beside the possibly shortened lines
 * of the widget, and both must change together. Adding or removing lines also decides whether a
 * scroll bar exists.
 */
#include "oxlin_kite/gui/controls/list_box.h"

#include <vector>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/scroll_bar.h"
#include "oxlin_kite/gui/controls/widget_registry.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace impl {

// Holds no state of its own, so one object can serve every box. It finds the box by the list id on
// each report and drops the report if the id is no longer registered.
class LBListener : public Kite::ListListener {
public:
    void ListClicked(int list_id, int index, int clicks) override;
    void ListClosed(int) override {}
    void ListHiliteChanged(int list_id, int old_index, int new_index) override;
};

namespace {

struct ListBoxRegistry {
    WidgetRegistry<ListBox> boxes;
    LBListener listener;
};

// Built on first use, so even a box created during static initialisation finds the registry ready.
ListBoxRegistry& registry()
{
    static ListBoxRegistry instance;
    return instance;
}

} // namespace

// Click counts other than 1 and 2 are ignored.
void LBListener::ListClicked(int list_id, int index, int clicks)
{
    ListBox* box = registry().boxes.find(list_id);
    if (!box)
        return;
    if (clicks == 1)
        box->on_line_clicked(index);
    else if (clicks == 2)
        box->on_line_double_clicked(index);
}

void LBListener::ListHiliteChanged(int list_id, int old_index, int new_index)
{
    if (ListBox* box = registry().boxes.find(list_id))
        box->on_hilite_changed(old_index, new_index);
}

Kite::ListListener& list_box_listener() { return registry().listener; }

} // namespace impl

// Entry n of texts belongs to line n of the widget. The parent is a plain pointer that is not
// owned; the destructor calls it, so a parent must outlive its box.
struct ListBox::Impl {
    std::string path;
    std::shared_ptr<Kite::Image> background;
    std::function<void(int)> on_double_click;
    std::function<void(int)> on_click;
    std::vector<std::wstring> texts;
    Kite::WidgetContainer* parent = nullptr;
    std::shared_ptr<ScrollBar> scroll_bar;
};

// The base class takes the id and the listener as arguments, so the registration happens before
// anything else. The parent gets the box last, once its font, rectangle and colours are set.
ListBox::ListBox(Kite::WidgetContainer* parent, const std::string& path)
    : Kite::ListWidget(impl::registry().boxes.add(this), nullptr, &impl::registry().listener),
      impl_(std::make_unique<Impl>())
{
    impl_->path = path;
    impl_->parent = parent;
    const Skin& skin = get_skin();
    // A constructor that throws never reaches ~ListBox, so the registration has to be undone here.
    try {
        mFont = skin.font(path + "/font");
    } catch (...) {
        // The id is never given out again; a failed box must not stay reachable by it.
        impl::registry().boxes.remove(mId);
        throw;
    }
    const math::Point2<int> at = skin.get_position(path);
    const math::Dimensions2<int> size = skin.get_dimensions(path);
    Resize(at.x, at.y, size.width, size.height);
    impl_->background = skin.find_image(path + "/background");
    // Both start fully transparent and take skin colours only when there is no background image,
    // as they would otherwise cover the picture.
    SetColor(0, Kite::Color(0, 0, 0, 0));
    SetColor(1, Kite::Color(0, 0, 0, 0));
    auto colour = [&](int index, const std::string& entry) {
        if (skin.attribute_exists(entry, "color"))
            SetColor(index, skin.get_color(entry));
    };
    if (!impl_->background) {
        colour(0, path + "/background");
        colour(1, path + "/border");
    }
    colour(2, path + "/text");
    colour(3, path + "/hilite");
    colour(4, path + "/select");
    colour(5, path + "/select_text");
    if (parent)
        parent->AddWidget(this);
}

ListBox::~ListBox()
{
    // The id goes first, so a report arriving during the rest of the destruction finds no box.
    impl::registry().boxes.remove(mId);
    // The parent may have let go of the box already, so it is asked before the removal.
    if (impl_->parent && impl_->parent->HasWidget(this))
        impl_->parent->RemoveWidget(this);
    impl_->scroll_bar.reset();
    impl_->texts.clear();
    impl_->on_click = nullptr;
    impl_->on_double_click = nullptr;
    impl_->background.reset();
}

// Stores the whole text and gives the widget a version that fits. The 30 pixels held back mean
// that a box 200 wide has room for 170.
int ListBox::add_line(const std::wstring& text)
{
    impl_->texts.push_back(text);
    std::wstring shown = text;
    const int room = mWidth - 30;
    if (mFont && mFont->StringWidth(text) > room) {
        const std::wstring dots = L"...";
        shown = dots;
        // Drops one more character from the end each time until the rest plus the dots fits. At b
        // = 0 only the dots are left, and they are shown even if they are too wide themselves.
        for (int b = static_cast<int>(text.size()) - 1; b >= 0; --b) {
            const std::wstring candidate = text.substr(0, static_cast<std::size_t>(b)) + dots;
            if (mFont->StringWidth(candidate) <= room) {
                shown = candidate;
                break;
            }
        }
    }
    const int index = AddLine(shown, false);
    update_scrollbar();
    return index;
}

// Text and widget line are removed under the same index, which keeps the two lists aligned.
void ListBox::remove_line(int index)
{
    if (index < 0 || index >= static_cast<int>(impl_->texts.size()))
        return;
    impl_->texts.erase(impl_->texts.begin() + index);
    RemoveLine(index);
    update_scrollbar();
    // The selection must not point past the end: with 4 lines left, a selection of 4 becomes 3. An
    // empty list has none, written as -1.
    const int count = GetLineCount();
    if (count == 0)
        mSelectIdx = -1;
    else if (mSelectIdx > count - 1)
        mSelectIdx = count - 1;
}

void ListBox::remove_all()
{
    RemoveAll();
    impl_->texts.clear();
    update_scrollbar();
}

std::wstring ListBox::line_text(int index) const
{
    if (index < 0 || index >= static_cast<int>(impl_->texts.size()))
        return std::wstring();
    return impl_->texts[static_cast<std::size_t>(index)];
}

const std::string& ListBox::skin_path() const { return impl_->path; }

void ListBox::set_focus()
{
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
}

void ListBox::set_on_line_clicked(std::function<void(int)> callback) { impl_->on_click = std::move(callback); }

void ListBox::set_on_line_double_clicked(std::function<void(int)> callback)
{
    impl_->on_double_click = std::move(callback);
}

const std::shared_ptr<ScrollBar>& ListBox::scroll_bar() const { return impl_->scroll_bar; }

// Lines exactly as tall as the box need no bar. An existing bar is kept while it is still needed.
// If make_scrollbar returns null, the next call tries again.
void ListBox::update_scrollbar()
{
    if (GetOptimalHeight() > mHeight) {
        if (!impl_->scroll_bar) {
            impl_->scroll_bar = make_scrollbar();
            if (impl_->scroll_bar)
                impl_->scroll_bar->set_list(this);
        }
    } else if (impl_->scroll_bar) {
        impl_->scroll_bar.reset();
    }
}

// The selection is set before the callback runs, so the callback already sees the new
// selected_index. An override that skips this version loses both the selection and the callback.
void ListBox::on_line_clicked(int index)
{
    if (mWidgetManager)
        mWidgetManager->MarkDirtyFullWidget(this);
    SetSelect(index);
    if (impl_->on_click)
        impl_->on_click(index);
}

void ListBox::on_line_double_clicked(int index)
{
    if (impl_->on_double_click)
        impl_->on_double_click(index);
}

void ListBox::on_hilite_changed(int, int)
{
    if (mWidgetManager)
        mWidgetManager->MarkDirtyFullWidget(this);
}

std::shared_ptr<ScrollBar> ListBox::make_scrollbar() { return std::make_shared<ScrollBar>(impl_->path + "/scrollbar"); }

const std::shared_ptr<Kite::Image>& ListBox::background_image() const { return impl_->background; }

void ListBox::set_background_image(const std::shared_ptr<Kite::Image>& image) { impl_->background = image; }

// The background comes first so that the lines are painted over it.
void ListBox::Draw(Kite::Graphics* g)
{
    if (impl_->background)
        g->DrawImage(impl_->background, 0, 0);
    Kite::ListWidget::Draw(g);
}

void ListBox::MouseLeave()
{
    Kite::ListWidget::MouseLeave();
    if (mWidgetManager)
        mWidgetManager->MarkDirtyFullWidget(this);
}

} // namespace oxlin::kite
