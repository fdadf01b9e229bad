// The application base as the crash handler sees it: every question goes to the live application through the
// base's global pointer at the moment it is asked, so a report made while the application is being taken down
// (or before one exists) finds none and skips what needs it.
#include "appframework/app/crash_app.h"
#include "appframework/app/kite_app_base.h"

namespace Kite {

namespace {

class ApplicationCrashAppImpl final : public CrashApp {
public:
    void CrashHook() override
    {
        if (KiteAppBase* app = GetKiteApp())
            app->CrashHook();
    }
    std::string GetCrashInfoText() override
    {
        KiteAppBase* app = GetKiteApp();
        return app != nullptr ? app->GetCrashInfoText() : std::string();
    }
    void PutClipboardText(const std::string& text) override
    {
        if (KiteAppBase* app = GetKiteApp())
            app->PutClipboardText(text);
    }
    std::string GetProductName() override
    {
        KiteAppBase* app = GetKiteApp();
        return app != nullptr ? app->mProductName : std::string();
    }
    std::string GetProductVersion() override
    {
        KiteAppBase* app = GetKiteApp();
        return app != nullptr ? app->mProductVersion : std::string();
    }
    bool LoadFileIntoBuffer(const std::string& path, std::vector<unsigned char>& bytes) override
    {
        KiteAppBase* app = GetKiteApp();
        Buffer buffer;
        if (app == nullptr || !app->LoadFileIntoBuffer(path, buffer))
            return false;
        bytes = buffer.GetData();
        bytes.resize(static_cast<std::size_t>(buffer.GetByteLength()));
        return true;
    }
    bool IsRecordingDemo() override
    {
        KiteAppBase* app = GetKiteApp();
        return app != nullptr && app->IsRecordingDemo();
    }
    void CloseDemoRecording() override
    {
        KiteAppBase* app = GetKiteApp();
        if (app == nullptr)
            return;
        app->WriteDemoDelta();
        // The filler message: long id 31 without payload, so that a replay ends on a whole message.
        app->mDemoBuffer.WriteBits(0, 1);
        app->mDemoBuffer.WriteBits(31, 5);
        app->WriteDemoFile();
    }
    std::string GetDemoFilePath() override
    {
        KiteAppBase* app = GetKiteApp();
        return app != nullptr ? app->mDemoFilePath : std::string();
    }
    void StopDemos() override
    {
        if (KiteAppBase* app = GetKiteApp()) {
            app->mRecordingDemo = false;
            app->mPlayingDemo = false;
        }
    }
};

} // namespace

CrashApp* ApplicationCrashApp()
{
    static ApplicationCrashAppImpl the_application;
    return &the_application;
}

} // namespace Kite
