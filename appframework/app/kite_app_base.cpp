// Construction and the cursor selection of the application base.
#include "appframework/app/kite_app_base.h"

#include "appframework/widgets/widget_manager.h"

namespace Kite {

KiteAppBase::KiteAppBase() : mWidgetManager(new WidgetManager(this)) {}

KiteAppBase::~KiteAppBase()
{
    delete mWidgetManager;
    mWidgetManager = nullptr;
}

void KiteAppBase::SelectCursor(int kind)
{
    mCursorNum = kind;
    ApplyCursor();
}

// Nothing is shown before the renderer exists.
void KiteAppBase::ApplyCursor() {}

} // namespace Kite
