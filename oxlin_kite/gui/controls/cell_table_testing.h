#pragma once
// Test hooks of the cell tables: the documents they keep for the whole run forgotten, so that the next table reads
// its file again.
namespace oxlin::kite::testing {

void forget_cell_table_documents();

} // namespace oxlin::kite::testing
