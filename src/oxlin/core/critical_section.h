#pragma once
// The framework's re-entrant lock over a Win32 critical section (the code relies on re-entry), and its scoped
// holder.
#include "platform/win32.h"

namespace Kite {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_section); }
    ~CriticalSection() { DeleteCriticalSection(&m_section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() { EnterCriticalSection(&m_section); }
    void Unlock() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

// Holds a CriticalSection for a scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~AutoCrit() { m_section.Unlock(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& m_section;
};

} // namespace Kite
