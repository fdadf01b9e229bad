/*
 * Connects the framework's edit widget, whose listener is told only a widget id, with the box that
 * has this id. Each box registers itself on construction and gives the resulting id and the one
 * shared listener to its base class. A listener call looks the id up and goes on to the box's
 * virtual methods, which consult the stored callbacks. Text changes take another way: Update()
 * compares the text with the one it saw last.
 */
#include "oxlin_kite/gui/controls/edit_box.h"

#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/widget_registry.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace impl {

// Holds no state of its own. An id that is no longer registered is ignored when text is entered
// and refused in the Allow calls.
class EBListener : public Kite::EditListener {
public:
    void TextEntered(int id, const std::wstring& text) override;
    bool AllowKey(int id, int key) override;
    bool AllowChar(int id, wchar_t ch) override;
    bool AllowText(int id, const std::wstring& text) override;
};

namespace {

struct EditBoxRegistry {
    WidgetRegistry<EditBox> boxes;
    EBListener listener;
};

// Built at first use, so a box created during static initialisation finds it ready.
EditBoxRegistry& edit_box_registry()
{
    static EditBoxRegistry instance;
    return instance;
}

} // namespace

void EBListener::TextEntered(int id, const std::wstring&)
{
    // The text passed in is not used; the box reports its own string.
    if (EditBox* box = edit_box_registry().boxes.find(id))
        box->on_text_entered();
}

bool EBListener::AllowKey(int id, int key)
{
    EditBox* box = edit_box_registry().boxes.find(id);
    return box && box->allow_key(key);
}

bool EBListener::AllowChar(int id, wchar_t ch)
{
    EditBox* box = edit_box_registry().boxes.find(id);
    return box && box->allow_char(ch);
}

bool EBListener::AllowText(int id, const std::wstring& text)
{
    EditBox* box = edit_box_registry().boxes.find(id);
    return box && box->allow_text(text);
}

Kite::EditListener& edit_box_listener() { return edit_box_registry().listener; }

} // namespace impl

struct EditBox::Impl {
    std::string path;
    std::shared_ptr<Kite::Image> background;
    std::function<void(const std::wstring&)> on_text_entered;
    std::function<void()> on_text_changed;
    // The text at the last comparison in Update(); it starts empty, so text set before the first
    // update counts as a change.
    std::wstring last_text;
    std::function<bool(wchar_t)> filter;
    // Not owned. It is used again in the destructor, so the parent has to outlive the box.
    Kite::WidgetContainer* parent = nullptr;
};

// The box registers while its base class is still being initialised, because the base needs the
// id. At that point impl_ does not exist yet, so the registry may keep the pointer but must not
// call through it.
EditBox::EditBox(Kite::WidgetContainer* parent, const std::string& path)
    : Kite::EditWidget(impl::edit_box_registry().boxes.add(this), &impl::edit_box_registry().listener),
      impl_(std::make_unique<Impl>())
{
    impl_->path = path;
    impl_->parent = parent;
    // Needs the path set above, and comes before AddWidget() so that the box joins its parent with
    // its place and looks already set.
    apply_skin();
    if (parent)
        parent->AddWidget(this);
}

// Reads no skin: rectangle, font and colours are left to the caller.
EditBox::EditBox(Kite::WidgetContainer* parent)
    : Kite::EditWidget(impl::edit_box_registry().boxes.add(this), &impl::edit_box_registry().listener),
      impl_(std::make_unique<Impl>())
{
    impl_->parent = parent;
    if (parent)
        parent->AddWidget(this);
}

EditBox::~EditBox()
{
    // Unregistered first, so that a listener call during the rest of the teardown finds no box.
    // The parent may have dropped the widget already, hence the HasWidget() check.
    impl::edit_box_registry().boxes.remove(mId);
    if (impl_->parent && impl_->parent->HasWidget(this))
        impl_->parent->RemoveWidget(this);
    impl_->on_text_entered = nullptr;
    impl_->on_text_changed = nullptr;
    impl_->filter = nullptr;
}

void EditBox::apply_skin()
{
    const Skin& skin = get_skin();
    const std::string& p = impl_->path;
    const math::Point2<int> at = skin.get_position(p);
    const math::Dimensions2<int> size = skin.get_dimensions(p);
    Resize(at.x, at.y, size.width, size.height);
    SetFont(skin.find_font(p + "/font"));
    impl_->background = skin.find_image(p);
    // Background and border start fully transparent and get skin colours only when there is no
    // background image, because the edit widget paints over the image in Draw().
    SetColor(0, Kite::Color(0, 0, 0, 0));
    SetColor(1, Kite::Color(0, 0, 0, 0));
    // An entry without a "color" attribute leaves the colour as it is.
    auto colour = [&](int index, const std::string& entry) {
        if (skin.attribute_exists(entry, "color"))
            SetColor(index, skin.get_color(entry));
    };
    if (!impl_->background) {
        colour(0, p + "/background");
        colour(1, p + "/border");
    }
    colour(2, p + "/text");
    colour(3, p + "/hilite");
    colour(4, p + "/hilite_text");
}

void EditBox::Update()
{
    Kite::EditWidget::Update();
    // Only the text at each update counts: "ab" cut to "a" and restored between two updates
    // reports nothing.
    if (mString != impl_->last_text) {
        // Stored before the callback runs, so text that the callback itself sets is reported at
        // the next update.
        impl_->last_text = mString;
        if (impl_->on_text_changed)
            impl_->on_text_changed();
    }
}

void EditBox::Draw(Kite::Graphics* g)
{
    if (impl_->background)
        g->DrawImage(impl_->background, 0, 0);
    Kite::EditWidget::Draw(g);
}

void EditBox::KeyChar(wchar_t ch) { ProcessKey(0, ch); }

bool EditBox::allow_key(int) { return true; }

bool EditBox::allow_char(wchar_t ch) { return !impl_->filter || impl_->filter(ch); }

bool EditBox::allow_text(const std::wstring&) { return true; }

void EditBox::set_focus()
{
    // A box outside a widget tree has no manager, and the request is dropped.
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
}

void EditBox::set_text(const std::wstring& text) { SetText(text, true); }

void EditBox::set_font(const std::shared_ptr<Kite::Font>& font) { SetFont(font); }

void EditBox::set_background_image(const std::shared_ptr<Kite::Image>& image) { impl_->background = image; }

const std::shared_ptr<Kite::Image>& EditBox::background_image() const { return impl_->background; }

void EditBox::set_on_text_entered(std::function<void(const std::wstring&)> callback)
{
    impl_->on_text_entered = std::move(callback);
}

void EditBox::set_on_text_changed(std::function<void()> callback) { impl_->on_text_changed = std::move(callback); }

void EditBox::set_char_filter(std::function<bool(wchar_t)> filter) { impl_->filter = std::move(filter); }

void EditBox::on_text_entered()
{
    if (impl_->on_text_entered)
        impl_->on_text_entered(mString);
}

} // namespace oxlin::kite
