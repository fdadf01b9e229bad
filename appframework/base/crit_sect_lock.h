#pragma once
// The program's one scoped lock: entering a Kite::CriticalSection for the life of the object.
#include "oxlin/core/critical_section.h"

namespace Kite {

class CritSectLock {
public:
    explicit CritSectLock(CriticalSection* section) : m_section(section) { m_section->Lock(); }
    explicit CritSectLock(CriticalSection& section) : CritSectLock(&section) {}
    ~CritSectLock() { m_section->Unlock(); }
    CritSectLock(const CritSectLock&) = delete;
    CritSectLock& operator=(const CritSectLock&) = delete;

private:
    CriticalSection* m_section;
};

} // namespace Kite
