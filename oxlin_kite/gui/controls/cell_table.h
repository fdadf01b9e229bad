#pragma once
// A grid layout described in XML: rows of cells with alignment and paddings, where neighbouring cells that share a
// name ("cn"; unnamed cells share the empty name) form one merged cell over a rectangle of columns and rows. A
// screen builds a table from a node of a document, puts its controls and spots into cells by name, and the layout
// sizes rows and columns to their contents and moves every content to its aligned place. Contents set after the
// last layout are laid out once more when the table is destroyed. The table owns none of its contents.
//
// The first row's cell count is the table's column count. Cells missing from shorter rows count as empty and are
// never read; cells beyond it in longer rows are dropped. A name whose cells do not fill the rectangle its runs
// span is not merged: its cells stay single (with a log line).
//
// Documents are read once per path and kept for the whole run. Main thread only.
#include <memory>
#include <string>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite {

class BasicSpot;
class Control;

class CellTable {
public:
    // Edges of a cell: left, top, right, bottom.
    struct CellRect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        friend bool operator==(const CellRect&, const CellRect&) = default;
    };

    // A missing document or node gives an empty table.
    CellTable(const std::string& document_path, const std::string& node_path);
    ~CellTable();
    CellTable(const CellTable&) = delete;
    CellTable& operator=(const CellTable&) = delete;

    // Names not in the table are ignored.
    void set_cell_control(Control* control, const std::string& name);
    BasicSpot* set_cell_spot(BasicSpot* spot, const std::string& name);
    void layout();
    // (width, height) of the last layout: one past the lowest-right content corner.
    math::Dimensions2<int> size() const;
    // Zeros for a name not in the table.
    CellRect cell_rect(const std::string& name) const;
    void draw_cells(Kite::Graphics* g) const;

    math::Point2<int> origin() const;
    int row_count() const;
    // The column and row spans of the named merged cell; (0, 0) for a name not in the table.
    math::Dimensions2<int> cell_span(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxlin::kite
