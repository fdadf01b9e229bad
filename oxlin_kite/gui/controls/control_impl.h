#pragma once
// The widget peer of a control: the widget through which the control is updated, drawn and given the mouse, and
// the control's own state (started flag, path, parent, tooltip, hit areas, event functions, layout holder,
// effect). Each widget callback is forwarded to one of the owner's virtual operations.
#include <memory>
#include <string>

#include "appframework/widgets/widget.h"
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {

class Control_Impl_ : public Kite::Widget {
public:
    Control_Impl_(Control* owner, const std::string& path, Control* parent, const std::string& property_manager_id);
    ~Control_Impl_() override;

    void Update() override;
    void Draw(Kite::Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void OnStart() override;
    void OnStop() override;

    Control* owner;
    bool started = false;
    std::string path;
    Control* parent;
    bool layout_editable = false;
    std::shared_ptr<Tooltip> tooltip;
    std::shared_ptr<Kite::MemoryImage> input_mask;
    std::shared_ptr<a3d::AnimationRender> hit_animation;
    Control::EventFilter event_filter;
    Control::EventHandler event_handler;
    std::string property_manager_id;
    std::unique_ptr<ControlPropertyHolder> property_holder;
    std::shared_ptr<ControlEffect> effect;
};

} // namespace oxlin::kite
