/*
 * Connects skinned sliders to their callbacks through one shared listener. While its base is being
 * built, each bar enters itself in the registry and passes the id it gets to the framework slider.
 * A value change comes back with that id, the listener finds the bar by it, and the bar hands its
 * callback a whole percentage. The destructor takes the id out again.
 */
#include "oxlin_kite/gui/controls/slide_bar.h"

#include "appframework/widgets/widget_container.h"
#include "oxlin_kite/gui/controls/widget_registry.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace impl {

class Listener : public Kite::SliderListener {
public:
    void SliderValueChanged(int slider_id, double value) override;
};

namespace {

struct SlideBarRegistry {
    WidgetRegistry<Slidebar> bars;
    Listener listener;
};

SlideBarRegistry& slide_bar_registry()
{
    // Built on first use, inside the first bar's constructor. It is therefore complete before any
    // bar is, and outlives even bars with static lifetime.
    static SlideBarRegistry instance;
    return instance;
}

} // namespace

void Listener::SliderValueChanged(int slider_id, double value)
{
    if (Slidebar* bar = slide_bar_registry().bars.find(slider_id))
        bar->on_change(value);
}

Kite::SliderListener& slide_bar_listener() { return slide_bar_registry().listener; }

} // namespace impl

struct Slidebar::Impl {
    std::string path;
    std::function<void(int)> on_change;
    Kite::WidgetContainer* parent = nullptr;
};

Slidebar::Looks Slidebar::skin_looks(const std::string& path)
{
    Looks looks;
    looks.thumb = get_skin().image(path + "/thumb");
    looks.track = get_skin().find_image(path + "/track");
    return looks;
}

Slidebar::Slidebar(Kite::WidgetContainer* parent, const std::string& path) : Slidebar(parent, path, skin_looks(path)) {}

// The registry receives this before the slider base exists, so add may keep the pointer but must
// not use the bar yet.
Slidebar::Slidebar(Kite::WidgetContainer* parent, const std::string& path, const Looks& looks)
    : Kite::Slider(looks.track, looks.thumb, impl::slide_bar_registry().bars.add(this),
                   &impl::slide_bar_registry().listener),
      impl_(std::make_unique<Impl>())
{
    impl_->path = path;
    impl_->parent = parent;
    const Skin& skin = get_skin();
    const math::Point2<int> at = skin.get_position(path);
    const math::Dimensions2<int> size = skin.get_dimensions(path);
    Resize(at.x, at.y, size.width, size.height);
    if (parent)
        parent->AddWidget(this);
}

Slidebar::Slidebar(Kite::WidgetContainer* parent, const std::shared_ptr<Kite::Image>& track,
                   const std::shared_ptr<Kite::Image>& thumb)
    : Kite::Slider(track, thumb, impl::slide_bar_registry().bars.add(this), &impl::slide_bar_registry().listener),
      impl_(std::make_unique<Impl>())
{
    impl_->parent = parent;
    if (parent)
        parent->AddWidget(this);
}

Slidebar::~Slidebar()
{
    // The id goes first, so a late value change finds no half-destroyed bar. The parent pointer is
    // not owned and must still be valid here.
    impl::slide_bar_registry().bars.remove(mId);
    if (impl_->parent && impl_->parent->HasWidget(this))
        impl_->parent->RemoveWidget(this);
    impl_->on_change = nullptr;
}

void Slidebar::Draw(Kite::Graphics* g) { Kite::Slider::Draw(g); }

void Slidebar::set_on_change(std::function<void(int)> callback) { impl_->on_change = std::move(callback); }

void Slidebar::on_change(double value)
{
    // The cast drops the fraction, and binary rounding can cost a whole step: 0.29 * 100 is
    // slightly below 29 and arrives as 28.
    if (impl_->on_change)
        impl_->on_change(static_cast<int>(value * 100));
}

} // namespace oxlin::kite
