#pragma once
// Test hooks of the HTTP transfer.
namespace Kite::testing {

// The number the next transfer (or the next request) takes, so that a replayed demo meets the numbers it recorded.
void set_next_transfer_id(int id);

} // namespace Kite::testing
