#pragma once
// The framework's re-entrant lock over a Win32 critical section (the code relies on re-entry), and the program's
// one scoped holder of it, CritSectLock. Both live in the core library so that every layer, this one included,
// locks the same way; appframework/base/crit_sect_lock.h names the holder for the framework's rooms.
#include "platform/win32.h"

namespace Kite {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() { EnterCriticalSection(&section_); }
    void Unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

// Enters a CriticalSection for the life of the object.
class CritSectLock {
public:
    explicit CritSectLock(CriticalSection* section) : section_(section) { section_->Lock(); }
    explicit CritSectLock(CriticalSection& section) : CritSectLock(&section) {}
    ~CritSectLock() { section_->Unlock(); }
    CritSectLock(const CritSectLock&) = delete;
    CritSectLock& operator=(const CritSectLock&) = delete;

private:
    CriticalSection* section_;
};

} // namespace Kite
