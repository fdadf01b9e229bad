#pragma once
// The program's one scoped lock, CritSectLock, entering a Kite::CriticalSection for the life of the object. It is
// defined with the lock itself in the core library, which locks the same way.
#include "oxlin/core/critical_section.h"
