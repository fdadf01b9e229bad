#pragma once
// Test hooks of the patches: the process-wide tables emptied, and plain http allowed for the tests' own servers on
// 127.0.0.1 (which speak no TLS).
namespace oxlin::kite::patches::testing {

// Forgets the installed patches and the archive hashes.
void reset_patch_tables();

// While on, the list and patches may also come over plain http.
void allow_plain_http(bool allowed);

} // namespace oxlin::kite::patches::testing
