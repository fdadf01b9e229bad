#pragma once
// The skinned slider: a framework slider over a thumb image (required) and a track image from the main skin,
// whose value reaches a callback as a whole percentage (truncated: 0.999 is 99). It attaches itself to a parent
// widget for its whole life and reaches its callback through a process-wide id registry.
#include <functional>
#include <memory>
#include <string>

#include "appframework/widgets/slider.h"

namespace Kite {
class WidgetContainer;
}

namespace oxlin::kite {

class Slidebar : public Kite::Slider {
public:
    // Throws "Image resource not found: <id>" without the thumb image S + "/thumb".
    Slidebar(Kite::WidgetContainer* parent, const std::string& path);
    Slidebar(Kite::WidgetContainer* parent, const std::shared_ptr<Kite::Image>& track,
             const std::shared_ptr<Kite::Image>& thumb);
    ~Slidebar() override;

    void Draw(Kite::Graphics* g) override;

    int id() const { return mId; }
    void set_on_change(std::function<void(int)> callback);
    void set_value(float value) { SetValue(value); }
    void set_percent(int percent) { SetValue(percent / 100.0); }
    int percent() const { return static_cast<int>(mVal * 100.0); }
    // Called by the listener.
    void on_change(double value);

private:
    struct Looks {
        std::shared_ptr<Kite::Image> track;
        std::shared_ptr<Kite::Image> thumb;
    };
    // The images are looked up (and a missing thumb throws) before the bar takes an id.
    static Looks skin_looks(const std::string& path);
    Slidebar(Kite::WidgetContainer* parent, const std::string& path, const Looks& looks);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace impl {
// The one listener every slide bar hands to its slider.
Kite::SliderListener& slide_bar_listener();
} // namespace impl

} // namespace oxlin::kite
