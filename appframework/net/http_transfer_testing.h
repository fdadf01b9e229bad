#pragma once
// Test hooks of the HTTP transfer.
#include <string>
#include <vector>

namespace Kite::testing {

// The number the next transfer (or the next request) takes, so that a replayed demo meets the numbers it recorded.
void set_next_transfer_id(int id);

// Addresses the transfers use for these names in place of the resolver's, as "host:port:address" (libcurl's
// CURLOPT_RESOLVE); empty: the resolver answers.
void set_resolved_names(std::vector<std::string> names);

} // namespace Kite::testing
