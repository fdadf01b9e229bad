#pragma once
// The value selecter that picks a point on the game window for the property window: while it runs, a control
// over the whole window veils the game, follows the mouse with a red cross and the coordinates, marks the value
// the property had with a black cross and, when a node path is given, moves that node live by writing its
// "position". A click picks the point, Escape cancels. Values are window points less the origin.
#include <functional>
#include <memory>
#include <string>

#include "oxlin_kite/editor/value_selecters.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class KitePropertyHolder;

class PositionOnWindowPropertyValueSelecter : public properties::CustomPropertyValueSelecter {
public:
    using OriginFunction = std::function<math::Point2<int>()>;

    class ObjectSelecterControl : public Control {
    public:
        ObjectSelecterControl(const math::Point2<int>& start_point, OriginFunction origin, const std::string& node_path,
                              bool common);
        ~ObjectSelecterControl() override;

        // Every event is wanted and marked handled.
        EventFilterResult wants_event(const events::Event& event) override;
        EventHandleResult on_event(const events::Event& event) override;
        void on_draw(Kite::Graphics* g) override;

        math::Point2<int> current_point;
        math::Point2<int> start_point;
        OriginFunction origin;
        std::string picked_text;
        bool picked = false;
        bool cancelled = false;
        std::shared_ptr<KitePropertyHolder> live_holder;
    };

    // An empty node path moves nothing while picking; common chooses the common (else the language) file.
    PositionOnWindowPropertyValueSelecter(const math::Point2<int>& origin, const std::string& node_path, bool common);
    PositionOnWindowPropertyValueSelecter(OriginFunction origin, const std::string& node_path, bool common);
    ~PositionOnWindowPropertyValueSelecter() override;

    void start(const char* current_value) override;
    void stop() override;
    bool is_selected() override;
    const char* selected_value() override;
    bool is_cancelled() override;

    // The picking control; null while not picking.
    const std::shared_ptr<ObjectSelecterControl>& control() const { return control_; }

private:
    std::shared_ptr<ObjectSelecterControl> control_;
    math::Point2<int> origin_;
    OriginFunction origin_function_;
    std::string node_path_;
    bool common_ = true;
    bool saved_custom_cursors_ = true;
};

} // namespace oxlin::kite
