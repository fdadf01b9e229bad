#pragma once
// Test hooks of the number format: the separator text is cached for the whole run, so a test that changes the
// skin's text under the same key forgets the cache first.
namespace oxlin::brackenfold::testing {

void reset_number_format();

} // namespace oxlin::brackenfold::testing
