/*
 * Lays out small XML tables and checks where the controls and spots in their cells end up. Each
 * test writes its table to a temporary document, has CellTable read it by path, assigns contents
 * by cell name and then calls layout(), or leaves that to the destructor. The contents are passed
 * as plain pointers and declared ahead of the table, so they outlive it, which matters because its
 * destructor may still move them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/controls/cell_table.h"
#include "oxlin_kite/gui/controls/control.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::BasicSpot;
using oxlin::kite::CellTable;
using oxlin::kite::Control;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

class CellTableTest : public ::testing::Test {
protected:
    // A document of its own per table: documents are cached by path for the whole run.
    std::string document(const std::string& table)
    {
        // The counter restarts with each test, so the name is unique only within this test's
        // directory; the full path is what tells documents of different tests apart.
        const std::string name = "table" + std::to_string(++count_) + ".xml";
        // The wrapping elements are what make the path "root/shop/table" lead to the given table.
        dir.write(name, "<root><shop>" + table + "</shop></root>");
        return (dir.path() / name).string();
    }
    static std::unique_ptr<Control> sized(int w, int h)
    {
        auto control = std::make_unique<Control>();
        control->set_dimensions(Dimensions2<int>(w, h));
        return control;
    }

    ox_test::TempDir dir;
    int count_ = 0;
};

TEST_F(CellTableTest, ColumnsAndRowsTakeTheirContents)
{
    auto a = sized(30, 10), b = sized(40, 20);
    CellTable table(document(R"(<table position="10 20"><row><c cn="a"/><c cn="b"/></row></table>)"),
                    "root/shop/table");
    EXPECT_EQ(table.origin(), Point2<int>(10, 20));
    table.set_cell_control(a.get(), "a");
    table.set_cell_control(b.get(), "b");
    // The temporary control dies at the end of this statement, so the table must not keep its
    // pointer; layout() would otherwise follow a dangling one.
    table.set_cell_control(sized(5, 5).get(), "nobody"); // ignored
    table.layout();
    EXPECT_EQ(a->position(), Point2<int>(10, 20));
    // The second column starts at the origin plus the width of the first: 10 + 30 = 40.
    EXPECT_EQ(b->position(), Point2<int>(40, 20));
    // The size is measured from (0, 0), not from the table's origin, and is one more than the far
    // edges: 10 + 30 + 40 + 1 = 81 and 20 + 20 + 1 = 41.
    EXPECT_EQ(table.size(), Dimensions2<int>(81, 41));
    EXPECT_EQ(table.cell_rect("b"), (CellTable::CellRect{40, 20, 80, 40}));
    // An unknown name gives a default rectangle and is not an error.
    EXPECT_EQ(table.cell_rect("nobody"), CellTable::CellRect());
    // Laying out again gives the same places.
    table.layout();
    // The second pass must start again from the contents; widths added onto the earlier result
    // would push b to the right.
    EXPECT_EQ(b->position(), Point2<int>(40, 20));
    EXPECT_EQ(table.size(), Dimensions2<int>(81, 41));
}

TEST_F(CellTableTest, AlignmentAndPaddings)
{
    auto a = sized(30, 10), b = sized(40, 20), c = sized(10, 10);
    BasicSpot spot;
    spot.set_dimensions(Dimensions2<int>(6, 4));
    CellTable table(document(R"(<table position="10 20">
        <row><c cn="a" align="center"/><c cn="b"/></row>
        <row align="right" padding_left="9" padding="4"><c cn="c"/><c cn="d" align="bottom" padding_top="1"/></row>
      </table>)"),
                    "root/shop/table");
    table.set_cell_control(a.get(), "a");
    table.set_cell_control(b.get(), "b");
    table.set_cell_control(c.get(), "c");
    EXPECT_EQ(table.set_cell_spot(&spot, "d"), &spot);
    table.layout();
    // The cell is exactly as wide as its control, so centring shows only vertically: 20 + (20 -
    // 10) / 2 = 25.
    EXPECT_EQ(a->position(), Point2<int>(10, 25));
    // Row 2: "padding" 4 wins over "padding_left" 9; column widths 30 + 0 and 40, row height 18.
    EXPECT_EQ(c->position(), Point2<int>(10 + 30 - 4 - 10, 40 + 4));
    // The cell's "padding_top" is read before the row's "padding", which the cell inherits: 4 stays.
    EXPECT_EQ(spot.rect().left, 40 + 40 - 4 - 6);
    // The row starts at 40 and is 18 high, so the bottom edge is 58; less 4 of padding and the
    // spot's height of 4, the top is 50. The cell's own "bottom" adds to the row's "right" and
    // does not replace it, as the left edge shows.
    EXPECT_EQ(spot.rect().top, 40 + 18 - 4 - 4);
}

TEST_F(CellTableTest, NamedAndUnnamedMergedCells)
{
    auto wide = sized(50, 10), left = sized(20, 10), right = sized(20, 10), all = sized(10, 5);
    CellTable table(document(R"(<table>
        <row><c cn="wide" align="hcenter"/><c cn="wide"/><c cn="x"/></row>
        <row><c cn="l"/><c cn="r"/><c cn="x"/></row>
      </table>)"),
                    "root/shop/table");
    // Neighbouring cells with the same name become one: "wide" joins two columns of a row, and "x"
    // joins two rows of a column.
    EXPECT_EQ(table.cell_span("wide"), Dimensions2<int>(2, 1));
    EXPECT_EQ(table.cell_span("x"), Dimensions2<int>(1, 2));
    table.set_cell_control(wide.get(), "wide");
    table.set_cell_control(left.get(), "l");
    table.set_cell_control(right.get(), "r");
    table.layout();
    // Columns of 20 and 20 fit the 50-wide cell only after it grows the first column by 5 and the second by 10.
    EXPECT_EQ(table.cell_rect("wide"), (CellTable::CellRect{0, 0, 50, 10}));
    EXPECT_EQ(wide->position(), Point2<int>(0, 0));
    EXPECT_EQ(left->position(), Point2<int>(0, 10));
    // The column edges move from 20 to 25 and from 40 to 50, so "r" starts at 25 while "l" stays
    // at 0.
    EXPECT_EQ(right->position(), Point2<int>(25, 10));

    CellTable unnamed(document(R"(<table><row><c/><c/><c/></row></table>)"), "root/shop/table");
    // Cells without a "cn" merge as well: three in a row give a span of three columns.
    EXPECT_EQ(unnamed.cell_span(""), Dimensions2<int>(3, 1));
    unnamed.set_cell_control(all.get(), "");
    unnamed.layout();
    // The 10 pixels are spread as 4 per column (rounded up): 12 wide, so the extent is 13.
    EXPECT_EQ(unnamed.size(), Dimensions2<int>(13, 6));
}

TEST_F(CellTableTest, OddDocuments)
{
    // Three numbers are not a valid position, so the origin falls back to (0, 0); the first two
    // are not used.
    CellTable three(document(R"(<table position="10 20 30"><row><c cn="a"/></row></table>)"), "root/shop/table");
    EXPECT_EQ(three.origin(), Point2<int>(0, 0));
    // The document exists but the path leads nowhere. The result is a table with no rows whose
    // size is 0 x 0, without the extra pixel that a filled table gets.
    CellTable missing(document("<other/>"), "root/shop/table");
    EXPECT_EQ(missing.row_count(), 0);
    missing.layout();
    EXPECT_EQ(missing.size(), Dimensions2<int>(0, 0));
    // A missing file ends the same way as a missing path.
    CellTable no_file((dir.path() / "absent.xml").string(), "root/shop/table");
    EXPECT_EQ(no_file.row_count(), 0);
}

TEST_F(CellTableTest, TheDestructorLaysOutWhatWasNotLaidOut)
{
    auto a = sized(30, 10);
    {
        // layout() is not called in this scope, so the control can only get its place when the
        // table is destroyed. "right" changes nothing, because the column is just as wide as the
        // control.
        CellTable table(document(R"(<table position="7 8"><row><c cn="a" align="right"/></row></table>)"),
                        "root/shop/table");
        table.set_cell_control(a.get(), "a");
    }
    EXPECT_EQ(a->position(), Point2<int>(7, 8));
}

TEST_F(CellTableTest, ShortRowsAndNonRectangularNames)
{
    ox_test::FileLog log((dir.path() / "warnings.log").string());
    oxlin::testing::reset_log_filters();
    // The warning sink is redirected before the table is built, so that warnings raised while
    // reading the document are caught too.
    oxlin::LogStream* old_sink = oxlin::warning_log.set_sink(&log.stream);
    auto a = sized(30, 10), b = sized(10, 10), c = sized(10, 10);
    {
        // "n" covers two cells of the third row but only one of the fourth, an L shape that cannot
        // become one cell. The second row has a single cell where the others have three.
        CellTable table(document(R"(<table>
            <row><c cn="a"/><c cn="b"/><c cn="c"/></row>
            <row><c cn="s"/></row>
            <row><c cn="n"/><c cn="n"/><c cn="z"/></row>
            <row><c cn="n"/><c cn="m"/><c cn="z"/></row>
          </table>)"),
                        "root/shop/table");
        EXPECT_EQ(table.cell_span("n"), Dimensions2<int>(1, 1)); // not a rectangle: stays single
        EXPECT_EQ(table.cell_span("z"), Dimensions2<int>(1, 2));
        table.set_cell_control(a.get(), "a");
        table.set_cell_control(b.get(), "b");
        table.set_cell_control(c.get(), "c");
        table.layout();
        EXPECT_EQ(c->position(), Point2<int>(40, 0));
        // "s" has no contents, so its row is 0 high and top and bottom are both 10, while its
        // width of 30 comes from the column that "a" widened.
        EXPECT_EQ(table.cell_rect("s"), (CellTable::CellRect{0, 10, 30, 10}));
    }
    // The old sink goes back before the local log is destroyed, or later warnings would be written
    // to a dead stream.
    oxlin::warning_log.set_sink(old_sink);
    // The log is read back as text, so buffered output has to be flushed first.
    log.stream.flush();
    EXPECT_NE(log.text().find("\"n\""), std::string::npos) << log.text();
}

} // namespace
