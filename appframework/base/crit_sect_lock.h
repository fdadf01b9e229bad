#pragma once
// The program's one scoped lock: entering a Kite::CriticalSection for the life of the object.
#include "oxlin/core/critical_section.h"

namespace Kite {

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
