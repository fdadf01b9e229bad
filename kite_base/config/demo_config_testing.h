#pragma once
// Test hooks of the demo-recorded settings: a value settled for the run made unsettled again, so that one test
// process can start several runs with different settings.
#include "kite_base/config/demo_config.h"

namespace oxlin::kite {

struct DemoConfigTestAccess {
    template <class T>
    static void unsettle(DemoConfigValueReadOnly<T>& value)
    {
        value.resolved_ = false;
    }
};

namespace testing {

// The next register_default takes the value from the store again, and the next get settles it anew.
template <class T>
void unsettle(DemoConfigValueReadOnly<T>& value)
{
    DemoConfigTestAccess::unsettle(value);
}

} // namespace testing

} // namespace oxlin::kite
