// The XML cell tables the screens lay their controls out with: a table built from "root/shop/table" of the
// document, laid out, and its cells asked for by the names a screen would use.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin_kite/gui/controls/cell_table.h"
#include "oxlin_kite/gui/controls/cell_table_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "table.xml");
    // Tables keep their documents for the run: each input is read afresh.
    oxlin::kite::testing::forget_cell_table_documents();
    ox_fuzz::refusing([&] {
        oxlin::kite::CellTable table(path, "root/shop/table");
        table.layout();
        volatile int sum = table.size().width + table.row_count() + table.origin().x;
        for (const char* name : {"a", "b", "wide", "", "n"})
            sum = sum + table.cell_rect(name).right + table.cell_span(name).height;
        (void)sum;
    });
    return 0;
}
