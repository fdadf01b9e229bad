// Construction and the cursor selection of the application base.
#include "appframework/app/kite_app_base.h"

#include "appframework/widgets/widget_manager.h"

namespace Kite {

namespace {
KiteAppBase* g_app = nullptr;
} // namespace

KiteAppBase* GetKiteApp() { return g_app; }

KiteAppBase::KiteAppBase() : mWidgetManager(new WidgetManager(this)) { g_app = this; }

KiteAppBase::~KiteAppBase()
{
    if (g_app == this)
        g_app = nullptr;
    delete mWidgetManager;
    mWidgetManager = nullptr;
}

void KiteAppBase::SelectCursor(int kind)
{
    mCursorNum = kind;
    ApplyCursor();
}

void KiteAppBase::SwitchScreenMode(bool windowed, bool, bool) { mIsWindowed = windowed; }

// Nothing is shown before the renderer exists.
void KiteAppBase::ApplyCursor() {}

} // namespace Kite
