#pragma once
// Test hooks of the game documents.
namespace oxlin::brackenfold::testing {

// Forgets every loaded document; the next request reads its file again.
void reset_game_documents();

} // namespace oxlin::brackenfold::testing
