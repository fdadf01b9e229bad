#pragma once
// Test hooks of the common parameters.
namespace oxlin::brackenfold::testing {

// Drops the instance; the next CommonParam::instance binds anew to the property files registered then.
void reset_common_param();

} // namespace oxlin::brackenfold::testing
