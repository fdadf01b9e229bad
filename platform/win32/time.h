#pragma once
// Clocks, timers and sleeping. All monotonic clocks read platform::clock(), so tests can replace it.
#include "platform/win32/types.h"

using MMRESULT = UINT;
#define TIMERR_NOERROR 0u
#define TIMERR_NOCANDO 97u

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

// Milliseconds since an arbitrary start, wrapping after about 49.7 days.
DWORD timeGetTime();
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// A counter of 100-nanosecond units; the frequency is always 10,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The timer resolution is already fine here; both only check their argument.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Sleep(0) yields; INFINITE never returns.
void Sleep(DWORD ms);
