#pragma once
// The Windows interfaces that the code calls, implemented over Linux. Include this, never a piece of it.
#include "platform/win32/types.h"

#if __has_include("platform/win32/files.h")
#include "platform/win32/files.h"
#endif
#if __has_include("platform/win32/module.h")
#include "platform/win32/module.h"
#endif
#if __has_include("platform/win32/shell.h")
#include "platform/win32/shell.h"
#endif
#if __has_include("platform/win32/registry.h")
#include "platform/win32/registry.h"
#endif
#if __has_include("platform/win32/time.h")
#include "platform/win32/time.h"
#endif
#if __has_include("platform/win32/threads.h")
#include "platform/win32/threads.h"
#endif
#if __has_include("platform/win32/text.h")
#include "platform/win32/text.h"
#endif
#if __has_include("platform/win32/crt.h")
#include "platform/win32/crt.h"
#endif
#if __has_include("platform/win32/com.h")
#include "platform/win32/com.h"
#endif
#if __has_include("platform/win32/startup.h")
#include "platform/win32/startup.h"
#endif
#if __has_include("platform/win32/version.h")
#include "platform/win32/version.h"
#endif
#if __has_include("platform/win32/process.h")
#include "platform/win32/process.h"
#endif
#if __has_include("platform/win32/ui.h")
#include "platform/win32/ui.h"
#endif
#if __has_include("platform/win32/geometry.h")
#include "platform/win32/geometry.h"
#endif
#if __has_include("platform/win32/window.h")
#include "platform/win32/window.h"
#endif
#if __has_include("platform/win32/input.h")
#include "platform/win32/input.h"
#endif
#if __has_include("platform/win32/cursor.h")
#include "platform/win32/cursor.h"
#endif
#if __has_include("platform/win32/clipboard.h")
#include "platform/win32/clipboard.h"
#endif
#if __has_include("platform/win32/gdi.h")
#include "platform/win32/gdi.h"
#endif
