#pragma once
// The framework application's private part and the hidden widget whose update drives the screen stack. Only the
// application's own units include this.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "appframework/widgets/widget.h"
#include "oxlin/core/stopwatch.h"
#include "kite_base/config/config_values.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "platform/win32.h"

namespace oxlin::screens {
class ScreenSystem;
} // namespace oxlin::screens

namespace oxlin::kite {

class App;
class App_Impl_;
class ResourceManager;

// No size and no drawing: its update is the application's once-per-update hook.
class DummyWidget : public Kite::Widget {
public:
    explicit DummyWidget(App_Impl_* impl) : impl_(impl) {}
    void Update() override;

private:
    App_Impl_* impl_;
};

class App_Impl_ {
public:
    explicit App_Impl_(App* app);
    ~App_Impl_();
    App_Impl_(const App_Impl_&) = delete;
    App_Impl_& operator=(const App_Impl_&) = delete;

    // One pass of the screen stack with the duration of the current update, then the quit test.
    void update();

    App* application;
    std::unique_ptr<screens::ScreenSystem> screen_system;
    std::unique_ptr<ResourceManager> resource_manager;
    PropertyManagerSelecter selecter;
    std::unique_ptr<KiteVisualHoldersManager> layout_editor;
    // Measures how long the application has been inactive; paused while it is active.
    Stopwatch idle;
    std::int64_t step = 10;
    std::int64_t fixed_step = 10;
    float step_seconds = 0.0f;
    // Handed to the group resource manager's catalogue.
    std::uint32_t catalogue_key = 0;
    bool fixed_switch = true;
    WNDPROC previous_proc = nullptr;
    std::string config_base = "config";
    std::string common_property_file = "xml/properties.xml";
    std::string language_property_file;
    std::string publisher;
    std::unique_ptr<DummyWidget> update_widget;
    bool config_loaded = false;
    std::optional<ConfigFiles> config_files;
};

} // namespace oxlin::kite
