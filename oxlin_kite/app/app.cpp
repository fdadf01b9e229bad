// The framework application: construction, initialisation, the update hook, the throttle while inactive, the
// group resource manager and its loaders, and destruction.
#include "oxlin_kite/app/app.h"

#include <boost/make_shared.hpp>

#include "animation/file/animation.h"
#include "animation/scene/texture_cache.h"
#include "appframework/pak/damaged_data.h"
#include "appframework/raster/raster_entry.h"
#include "appframework/resources/resource_host.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/log.h"
#include "oxlin/core/module_names.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/app/app_bridges.h"
#include "oxlin_kite/app/app_impl.h"
#include "oxlin_kite/app/path_localizer.h"
#include "kite_base/config/config_values.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "kite_base/files/application_paths.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin_kite/resources/resource_a3d.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "resources/grm/group_resource_manager.h"
#include "platform/module/program_folders.h"

namespace oxlin::kite {

void DummyWidget::Update()
{
    Widget::Update();
    impl_->update();
}

App_Impl_::App_Impl_(App* app) : application(app) { set_property_manager_selecter(&selecter); }

App_Impl_::~App_Impl_()
{
    // A released manager that was modified saves itself while its file is still open.
    selecter.unregister_property_manager(lang_property_manager_id);
    selecter.unregister_property_manager(common_property_manager_id);
    if (property_manager_selecter() == &selecter)
        set_property_manager_selecter(nullptr);
    if (KiteVisualHoldersManager::instance() == layout_editor.get())
        KiteVisualHoldersManager::set_instance(nullptr);
    if (update_widget && application->mWidgetManager != nullptr)
        application->mWidgetManager->RemoveWidget(update_widget.get());
    update_widget.reset();
    layout_editor.reset();
    screen_system.reset();
}

void App_Impl_::update()
{
    step = application->CurrentStep();
    if (screen_system) {
        step_seconds = static_cast<float>(step) / 1000.0f;
        screen_system->calculate();
    }
    if (application->wants_to_quit())
        application->Shutdown();
}

App::App()
{
    impl_ = std::make_unique<App_Impl_>(this);
    impl_->layout_editor = std::make_unique<KiteVisualHoldersManager>();

    // Every relative path of the program (the publisher document, "data/", "xml", the paks) is relative to the
    // program's data folder: the executable's own, unless start-up found the data in the installed data folder.
    const std::string data = platform::data_folder();
    if (!data.empty())
        SetCurrentDirectoryA((data + "/").c_str());
    mCompanyName = "Oxlinworks";

    impl_->resource_manager = std::make_unique<ResourceManager>(mResourceHost.get());
    impl_->update_widget = std::make_unique<DummyWidget>(impl_.get());
    mWidgetManager->AddWidget(impl_->update_widget.get());
}

App::~App()
{
    ProfileScope scope("kite::~App");
    warning_log << "kite::~App()" << std::endl;

    if (impl_->screen_system) {
        impl_->screen_system->reset();
        impl_->screen_system.reset();
    }
    if (impl_->update_widget) {
        mWidgetManager->RemoveWidget(impl_->update_widget.get());
        impl_->update_widget.reset();
    }
    if (keeps_window_position() && mIsWindowed)
        save_window_position();

    app_bridges::release_property_window_info();
    app_bridges::release_drop_target(mMainWindow);
    if (PropertyValueSelecters* selecters = property_value_selecters())
        selecters->clear();
    SysFontCache::instance().clear();
    app_bridges::release_property_window_bridge();

    if (mMainWindow != nullptr && impl_->previous_proc != nullptr)
        SetWindowLongPtrW(mMainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(impl_->previous_proc));
    impl_->previous_proc = nullptr;

    // The application base deletes its dialogs and the widgets waiting for deletion itself: they leave the tree
    // first, so the sweep below cannot delete them a second time.
    for (Kite::Dialog* dialog : mDialogList)
        if (dialog->mParent != nullptr)
            dialog->mParent->RemoveWidget(dialog);
    for (const SafeDeleteEntry& entry : mSafeDeleteList)
        if (entry.mWidget->mParent != nullptr)
            entry.mWidget->mParent->RemoveWidget(entry.mWidget);
    mWidgetManager->RemoveAllWidgets(true, true);

    // Only options that were read are saved: an application that never loaded them would write the bare
    // defaults over the player's file.
    if (impl_->config_loaded)
        save_user_options(user_config(), config_file_names().user);

    a3d::TextureCache::instance().clear();
    // The animations' shared hit-test target holds a device texture: it goes while the device is still there.
    a3d::Animation::release_pixel_image();
    if (resources::GroupResourceManager* grm = app_resource_manager()) {
        grm->log_statistics();
        grm->save_catalogue();
        grm->stop();
    }
    {
        ProfileScope impl_scope("kite::~App_Impl_");
        impl_.reset();
    }
}

void App::Init()
{
    load_config();

    impl_->fixed_step = frame_step_ms(settings::dt.get());
    impl_->step = impl_->fixed_step;
    impl_->fixed_switch = settings::dt_fixed.get();
    mAllowSleep = settings::allow_sleep.get();
    mFrameTime = static_cast<int>(impl_->fixed_step);
    mVariableStep = !impl_->fixed_switch;
    mRegKey = mCompanyName + "\\" + mProductName;

    // The group resource manager reads the settings just loaded.
    CreateResourceManager();
    RegisterResourceLoaders();
    KiteAppBase::Init();

    screens::ScreenSystem* made = create_screen_system();
    if (made != impl_->screen_system.get())
        impl_->screen_system.reset(made);

    KiteVisualHoldersManager::set_instance(settings::use_visual_property_holders.get() ? impl_->layout_editor.get()
                                                                                       : nullptr);
    register_property_file(common_property_manager_id, impl_->common_property_file);
    register_property_file(lang_property_manager_id, impl_->language_property_file);

    if (auto* dsound = dynamic_cast<Kite::DSoundManager*>(mSoundManager))
        dsound->SetCacheFolder(make_user_data_path("cached"));
    Kite::init_triangle_rasterisers();
}

void App::register_property_file(const std::string& id, const std::string& path)
{
    // The property files are the game's own data: one that does not parse is damage, told with its archive,
    // never a window laid out from half a file.
    Kite::read_game_document(path, [&] { impl_->selecter.register_property_manager(id, path); });
}

void App::CreateResourceManager()
{
    auto* grm = new resources::GroupResourceManager();
    delete mLoaderRegistry;
    mLoaderRegistry = grm;
    grm->set_thread_count(4);
    const std::string shipped = std::string("data/") + "grm.dat";
    if (settings::grm_create.get())
        grm->start(shipped, std::string(), impl_->catalogue_key);
    else
        grm->start(make_user_data_path("grm.dat"), shipped, impl_->catalogue_key);
}

void App::RegisterResourceLoaders()
{
    if (mLoaderRegistry != nullptr) {
        mLoaderRegistry->register_loader("a3d::animation", boost::make_shared<ResourceA3dLoader>());
        const std::string language = skin_language();
        if (!language.empty())
            mLoaderRegistry->set_path_localizer(new PathLocalizer(language));
    }
    KiteAppBase::RegisterResourceLoaders();
}

void App::SwitchScreenMode(bool windowed, bool is_3d, bool force)
{
    if (keeps_window_position() && mIsWindowed)
        save_window_position();
    KiteAppBase::SwitchScreenMode(windowed, is_3d, force);
}

bool App::UpdateApp()
{
    ProfileScope scope("App::UpdateApp()");
    bool result = false;
    {
        ProfileScope base("Base::UpdateApp()");
        result = KiteAppBase::UpdateApp();
    }
    if (mActive) {
        if (!impl_->idle.paused())
            impl_->idle.pause();
        return result;
    }
    // Counted from the moment the application became inactive.
    if (impl_->idle.paused()) {
        impl_->idle.restart(0);
        impl_->idle.resume();
    }
    if (impl_->idle.elapsed_ms() > 5000) {
        ProfileScope sleeping("sleep");
        Sleep(10);
    }
    return true;
}

screens::ScreenSystem* App::screen_system() const { return impl_->screen_system.get(); }
ResourceManager* App::resource_manager() const { return impl_->resource_manager.get(); }

resources::GroupResourceManager* App::app_resource_manager() const
{
    return dynamic_cast<resources::GroupResourceManager*>(mLoaderRegistry);
}

std::int64_t App::frame_time_ms() const { return impl_->step; }
float App::frame_time_seconds() const { return impl_->step_seconds; }

void App::set_config_base_name(const std::string& name)
{
    impl_->config_base = name;
    impl_->config_files.reset();
}
const std::string& App::config_base_name() const { return impl_->config_base; }
void App::set_common_property_file(const std::string& path) { impl_->common_property_file = path; }
const std::string& App::common_property_file() const { return impl_->common_property_file; }
void App::set_language_property_file(const std::string& path) { impl_->language_property_file = path; }
const std::string& App::language_property_file() const { return impl_->language_property_file; }
const std::string& App::publisher() const { return impl_->publisher; }

} // namespace oxlin::kite
