#pragma once
// Test hooks of the Winsock layer: a resolver that stands in for the system's, so that no test sends a DNS query.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::net::testing {

// Answers gethostbyname's names: true with IPv4 addresses (network order) in `out`, false for "not found".
// An empty function restores the system resolver.
using Resolver = std::function<bool(const std::string& name, std::vector<std::uint32_t>& out)>;
void set_resolver(Resolver resolver);

} // namespace platform::net::testing
