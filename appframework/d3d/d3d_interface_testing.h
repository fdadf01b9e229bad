#pragma once
// Test hooks of the drawing interface.
namespace Kite::testing {

// Off: every blit runs its drawing state's steps, as if no state were kept from the blit before (the calls the
// device receives must be the same either way).
void set_blt_state_kept(bool on);

} // namespace Kite::testing
