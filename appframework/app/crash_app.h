#pragma once
// What the crash handler needs of the running application. The application base implements it and installs itself
// with SetCrashApp; without one, every step that needs the application is skipped (no crash information, no
// clipboard copy, no demo, and "Send Report" and "Continue" are disabled).
#include <string>
#include <vector>

namespace Kite {

class CrashApp {
public:
    virtual ~CrashApp() = default;
    // Music silent, main window hidden, arrow cursor.
    virtual void CrashHook() = 0;
    virtual std::string GetCrashInfoText() = 0;
    virtual void PutClipboardText(const std::string& text) = 0;
    virtual std::string GetProductName() = 0;
    virtual std::string GetProductVersion() = 0;
    // The whole file; false when it cannot be read.
    virtual bool LoadFileIntoBuffer(const std::string& path, std::vector<unsigned char>& bytes) = 0;
    virtual bool IsRecordingDemo() = 0;
    // Ends the recording: the delta, the filler message (long id 31, no payload), then the demo file is written.
    virtual void CloseDemoRecording() = 0;
    virtual std::string GetDemoFilePath() = 0;
    // Clears the recording and playback flags.
    virtual void StopDemos() = 0;
};

void SetCrashApp(CrashApp* app);
CrashApp* GetCrashApp();
// The application base's side: answers for the live application (GetKiteApp) at each question. The base installs
// it while an application exists.
CrashApp* ApplicationCrashApp();

} // namespace Kite
