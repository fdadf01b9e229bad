/*
 * Builds a grid of named cells from an XML node and places controls and spots in it. The
 * constructor reads the rows, gives neighbouring cells shared edges and merges adjoining cells of
 * one name into a single area; the setters then put content into an area by name. run_layout grows
 * the edges until the content fits and moves the content into place, either through layout() or
 * from the destructor when something is still pending. The table holds plain pointers to its
 * content and owns none of it, so the content must outlive the last layout, including the one in
 * the destructor. Parsed documents are cached by path and shared between tables.
 */
#include "oxlin_kite/gui/controls/cell_table.h"
#include "oxlin_kite/gui/controls/cell_table_testing.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "appframework/image/graphics.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/controls/control.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::kite {

namespace {

struct Style {
    int horizontal = 0; // 0 left, 1 centre, 2 right
    int vertical = 0;   // 0 top, 1 centre, 2 bottom
    int padding_left = 0;
    int padding_right = 0;
    int padding_top = 0;
    int padding_bottom = 0;
};

// Leading decimal number of the text; 0 when it does not start with one.
int leading_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

// Changes only what the node mentions, so a cell can start from its row's style and override parts
// of it. One align value sets one axis, except "center": a row with "vcenter" and a cell with
// "right" give vertical 1 and horizontal 2.
void read_style(const pugi::xml_node& node, Style& style)
{
    const std::string align = node.attribute("align").as_string();
    if (align == "left")
        style.horizontal = 0;
    else if (align == "right")
        style.horizontal = 2;
    else if (align == "hcenter")
        style.horizontal = 1;
    else if (align == "top")
        style.vertical = 0;
    else if (align == "bottom")
        style.vertical = 2;
    else if (align == "vcenter")
        style.vertical = 1;
    else if (align == "center")
        style.horizontal = style.vertical = 1;
    if (pugi::xml_attribute a = node.attribute("padding_left"))
        style.padding_left = leading_int(a.value());
    if (pugi::xml_attribute a = node.attribute("padding_right"))
        style.padding_right = leading_int(a.value());
    if (pugi::xml_attribute a = node.attribute("padding_top"))
        style.padding_top = leading_int(a.value());
    if (pugi::xml_attribute a = node.attribute("padding_bottom"))
        style.padding_bottom = leading_int(a.value());
    // Read last, so it wins over the single sides.
    if (pugi::xml_attribute a = node.attribute("padding"))
        style.padding_left = style.padding_right = style.padding_top = style.padding_bottom = leading_int(a.value());
}

std::map<std::string, std::unique_ptr<xml::PugiXmlNodeReader>>& document_cache()
{
    static std::map<std::string, std::unique_ptr<xml::PugiXmlNodeReader>> cache;
    return cache;
}

// The slot keeps its reader even when loading throws, so a failing path is logged once and not
// tried again until the cache is cleared. The reference is good only until then.
const xml::PugiXmlNodeReader& cached_document(const std::string& path)
{
    auto& slot = document_cache()[path];
    if (!slot) {
        slot = std::make_unique<xml::PugiXmlNodeReader>();
        try {
            slot->load(path);
        } catch (const std::exception& e) {
            error_log << e.what() << std::endl;
        }
    }
    return *slot;
}

} // namespace

struct Cell {
    std::string name;
    Style style;
    // Shared with the neighbours: the right edge of one cell is the same integer as the left edge
    // of the next, so widening a column moves both.
    std::shared_ptr<int> left, top, right, bottom;
    Control* control = nullptr;
    BasicSpot* spot = nullptr;
    // These three start out pointing at the cell itself, so a Cell must not be copied or moved;
    // the rows hold it through a shared_ptr for that reason. In a merged area the top left cell is
    // the owner, and only its rightmost and bottommost reach the area's far cells.
    Cell* rightmost = this;
    Cell* bottommost = this;
    Cell* owner = this;
    int column_span = 1;
    int row_span = 1;
    int row = 0;
    int column = 0;

    bool has_content() const { return control || spot; }
    math::Dimensions2<int> content_size() const
    {
        if (control)
            return control->dimensions();
        if (spot)
            return spot->dimensions();
        return math::Dimensions2<int>(0, 0);
    }
    void move_content(const math::Point2<int>& p)
    {
        if (control)
            control->set_position(p);
        else if (spot)
            spot->set_position(p);
    }
};

struct CellTable::Impl {
    // Rows may be shorter than the first one but not longer, as read() cuts them. The first row
    // therefore decides the number of columns.
    std::vector<std::vector<std::shared_ptr<Cell>>> rows;
    // Points to the first cell of a name in reading order. The cells belong to rows, which must
    // not drop any once this map is filled.
    std::map<std::string, Cell*> names;
    int width = 0;
    int height = 0;
    int origin_x = 0;
    int origin_y = 0;
    // Cleared when content is assigned, not when content changes its own size; after such a change
    // layout() has to be called explicitly.
    bool laid_out = false;
    // One more edge than there are columns: 3 columns have edges 0 to 3, and column c lies between
    // edges c and c + 1.
    std::vector<std::shared_ptr<int>> column_edges;
    std::vector<std::shared_ptr<int>> row_edges;

    int columns() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    // Null outside the grid and past the end of a short row, which is what stops the searches in
    // merge_cells.
    Cell* at(int r, int c) const
    {
        if (r < 0 || r >= static_cast<int>(rows.size()) || c < 0)
            return nullptr;
        const auto& row = rows[static_cast<std::size_t>(r)];
        return c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)].get() : nullptr;
    }
    void read(const pugi::xml_node& table);
    void build_edges();
    void merge_cells();
    void run_layout();
};

void CellTable::Impl::read(const pugi::xml_node& table)
{
    std::istringstream position(table.attribute("position").as_string());
    std::vector<std::string> words;
    for (std::string word; position >> word;)
        words.push_back(word);
    // Anything but exactly two words leaves the origin at (0, 0); "12 40" gives x 12 and y 40.
    if (words.size() == 2) {
        origin_x = leading_int(words[0].c_str());
        origin_y = leading_int(words[1].c_str());
    }
    for (pugi::xml_node row_node = table.first_child(); row_node; row_node = row_node.next_sibling()) {
        // Tag names are not looked at: an element here is a row and an element inside it is a
        // cell, while text and comments are skipped.
        if (row_node.type() != pugi::node_element)
            continue;
        Style row_style;
        read_style(row_node, row_style);
        std::vector<std::shared_ptr<Cell>> row;
        for (pugi::xml_node cell_node = row_node.first_child(); cell_node; cell_node = cell_node.next_sibling()) {
            if (cell_node.type() != pugi::node_element)
                continue;
            auto cell = std::make_shared<Cell>();
            cell->style = row_style;
            read_style(cell_node, cell->style);
            cell->name = cell_node.attribute("cn").as_string();
            cell->row = static_cast<int>(rows.size());
            cell->column = static_cast<int>(row.size());
            row.push_back(cell);
        }
        if (!rows.empty() && row.size() > rows.front().size()) {
            warning_log << "Cell table row " << rows.size() << " has " << row.size() << " cells, more than the "
                        << rows.front().size() << " of the first row; the rest are dropped" << std::endl;
            // Has to happen before build_edges, which would otherwise index past the last column
            // edge.
            row.resize(rows.front().size());
        }
        rows.push_back(std::move(row));
    }
    // Edges come first and merging second, both after the rows are complete. All text has been
    // copied by then, so the table does not need the document afterwards.
    build_edges();
    merge_cells();
}

void CellTable::Impl::build_edges()
{
    const int n = columns();
    // Every edge starts at the origin, so until the first layout the cells have no size.
    for (int c = 0; c <= n; ++c)
        column_edges.push_back(std::make_shared<int>(origin_x));
    for (std::size_t r = 0; r <= rows.size(); ++r)
        row_edges.push_back(std::make_shared<int>(origin_y));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            Cell& cell = *rows[r][c];
            cell.left = column_edges[c];
            cell.right = column_edges[c + 1];
            cell.top = row_edges[r];
            cell.bottom = row_edges[r + 1];
        }
}

void CellTable::Impl::merge_cells()
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            Cell& first = *rows[r][c];
            // Only the first cell of a name starts a merge. A later cell of that name outside the
            // merged area stays on its own, and lookups by name do not reach it.
            if (names.count(first.name) != 0)
                continue;
            names[first.name] = &first;
            const int row = static_cast<int>(r), column = static_cast<int>(c);
            int last_column = column;
            // The size of the area is taken from the top row and the left column alone, and the
            // check below then covers the inside. With "a a" above "a b" both searches reach 1,
            // but the cell at (1, 1) is "b", so nothing is merged and content for "a" goes into
            // the first cell only.
            while (Cell* next = at(row, last_column + 1)) {
                if (next->name != first.name)
                    break;
                ++last_column;
            }
            int last_row = row;
            while (Cell* next = at(last_row + 1, column)) {
                if (next->name != first.name)
                    break;
                ++last_row;
            }
            if (last_column == column && last_row == row)
                continue;
            bool rectangular = true;
            for (int i = row; i <= last_row && rectangular; ++i)
                for (int j = column; j <= last_column && rectangular; ++j) {
                    const Cell* cell = at(i, j);
                    rectangular = cell && cell->name == first.name && cell->owner == cell;
                }
            if (!rectangular) {
                warning_log << "Cell table: the cells named \"" << first.name
                            << "\" do not fill a rectangle; they are not merged" << std::endl;
                continue;
            }
            for (int i = row; i <= last_row; ++i)
                for (int j = column; j <= last_column; ++j) {
                    Cell* cell = at(i, j);
                    cell->owner = &first;
                    cell->column_span = last_column - column + 1;
                    cell->row_span = last_row - row + 1;
                }
            first.rightmost = at(row, last_column);
            first.bottommost = at(last_row, column);
        }
}

void CellTable::Impl::run_layout()
{
    if (rows.empty())
        return;
    // Edge 0 of each direction is never written here and the others are recomputed from it, so a
    // repeated layout does not add to the previous one.
    laid_out = true;
    width = height = 0;
    const int n = columns();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Merged cells wait for the later pass, because counting them here would push the whole
        // content size into a single row. With the origin at 10 and rows 20 and 30 high, the edges
        // become 10, 30 and 60.
        int h = 0;
        for (const auto& cell : rows[r])
            if (cell->row_span == 1)
                h = std::max(h, cell->content_size().height + cell->style.padding_top + cell->style.padding_bottom);
        *row_edges[r + 1] = *row_edges[r] + h;
    }
    for (int c = 0; c < n; ++c) {
        int w = 0;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (const Cell* cell = at(static_cast<int>(r), c))
                if (cell->column_span == 1)
                    w = std::max(w, cell->content_size().width + cell->style.padding_left + cell->style.padding_right);
        *column_edges[static_cast<std::size_t>(c) + 1] = *column_edges[static_cast<std::size_t>(c)] + w;
    }
    for (const auto& row : rows)
        for (const auto& cell : row) {
            const Cell& owner = *cell->owner;
            if (!owner.has_content())
                continue;
            const math::Dimensions2<int> size = owner.content_size();
            const int available_w = *owner.rightmost->right - *owner.left;
            if (size.width > available_w) {
                // The shortage is divided among the spanned columns and rounded up, as rounding
                // down could leave the content short. Content 110 wide in 100 over 3 columns gives
                // d = ceil(10 / 3) = 4.
                const int d = static_cast<int>(
                    std::ceil(static_cast<float>(size.width - available_w) / static_cast<float>(cell->column_span)));
                *cell->right += d;
                // Edges are absolute positions, so the k-th one moves by k * d for each spanned
                // column to gain d. With d = 4 and a span of 3 they move by 4, 8 and 12, and the
                // 100 becomes 112.
                if (cell.get() == &owner)
                    for (int k = 2; k <= owner.column_span; ++k)
                        *column_edges[static_cast<std::size_t>(cell->column + k)] += k * d;
            }
            // The same for rows, using the height and the row span.
            const int available_h = *owner.bottommost->bottom - *owner.top;
            if (size.height > available_h) {
                const int d = static_cast<int>(
                    std::ceil(static_cast<float>(size.height - available_h) / static_cast<float>(cell->row_span)));
                *cell->bottom += d;
                if (cell.get() == &owner)
                    for (int k = 2; k <= owner.row_span; ++k)
                        *row_edges[static_cast<std::size_t>(cell->row + k)] += k * d;
            }
        }
    for (const auto& row : rows)
        for (const auto& cell : row) {
            // The setters store content in the owner, so the other cells of a merged area are
            // passed over here.
            if (!cell->has_content())
                continue;
            const Style& s = cell->style;
            const int x0 = *cell->left + s.padding_left;
            const int x1 = *cell->rightmost->right - s.padding_right;
            const int y0 = *cell->top + s.padding_top;
            const int y1 = *cell->bottommost->bottom - s.padding_bottom;
            // Counted from coordinate 0 and not from the origin, and only cells with content
            // contribute. One unpadded column 50 wide at origin 10 ends at 60 and gives a width of
            // 61.
            width = std::max(width, x1 + 1);
            height = std::max(height, y1 + 1);
            const math::Dimensions2<int> size = cell->content_size();
            int x = x0, y = y0;
            // Between x0 = 10 and x1 = 61, content 20 wide goes to 10 for left, 61 - 20 = 41 for
            // right and 10 + 25 - 10 = 25 for centre, where both halves are rounded down
            // separately.
            if (s.horizontal == 2)
                x = x1 - size.width;
            else if (s.horizontal == 1)
                x = x0 + (x1 - x0) / 2 - size.width / 2;
            if (s.vertical == 2)
                y = y1 - size.height;
            else if (s.vertical == 1)
                y = y0 + (y1 - y0) / 2 - size.height / 2;
            cell->move_content(math::Point2<int>(x, y));
        }
}

CellTable::CellTable(const std::string& document_path, const std::string& node_path) : impl_(std::make_unique<Impl>())
{
    const xml::PugiXmlNodeReader& document = cached_document(document_path);
    // When the node is not found the table stays empty, and the setters and the layout then do
    // nothing.
    if (pugi::xml_node table = document.node(node_path))
        impl_->read(table);
}

CellTable::~CellTable()
{
    // Lets a caller build a table, fill it and drop it without calling layout(); the content is
    // placed at this point and must still be alive.
    if (!impl_->laid_out)
        impl_->run_layout();
}

void CellTable::set_cell_control(Control* control, const std::string& name)
{
    const auto it = impl_->names.find(name);
    if (it == impl_->names.end())
        return;
    // Content goes to the owner, which stands for the whole merged area, and replaces a control or
    // spot already there. Nothing moves until the next layout.
    Cell& owner = *it->second->owner;
    owner.control = control;
    owner.spot = nullptr;
    impl_->laid_out = false;
}

BasicSpot* CellTable::set_cell_spot(BasicSpot* spot, const std::string& name)
{
    const auto it = impl_->names.find(name);
    if (it != impl_->names.end()) {
        Cell& owner = *it->second->owner;
        owner.spot = spot;
        owner.control = nullptr;
        impl_->laid_out = false;
    }
    // Returned even for an unknown name, so the caller does not lose a spot it created in the call
    // itself.
    return spot;
}

void CellTable::layout() { impl_->run_layout(); }

math::Dimensions2<int> CellTable::size() const { return math::Dimensions2<int>(impl_->width, impl_->height); }

CellTable::CellRect CellTable::cell_rect(const std::string& name) const
{
    const auto it = impl_->names.find(name);
    if (it == impl_->names.end())
        return CellRect();
    const Cell& owner = *it->second->owner;
    // The outer box of the merged area, with the padding still inside it. Before the first layout
    // it is an empty box at the origin.
    return CellRect{*owner.left, *owner.top, *owner.rightmost->right, *owner.bottommost->bottom};
}

void CellTable::draw_cells(Kite::Graphics* g) const
{
    // Goes through names and not cells, so a merged area gets one outline around the whole.
    for (const auto& entry : impl_->names) {
        if (entry.first.empty())
            continue;
        const CellRect r = cell_rect(entry.first);
        g->DrawRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

math::Point2<int> CellTable::origin() const { return math::Point2<int>(impl_->origin_x, impl_->origin_y); }

int CellTable::row_count() const { return static_cast<int>(impl_->rows.size()); }

math::Dimensions2<int> CellTable::cell_span(const std::string& name) const
{
    const auto it = impl_->names.find(name);
    if (it == impl_->names.end())
        return math::Dimensions2<int>(0, 0);
    const Cell& owner = *it->second->owner;
    return math::Dimensions2<int>(owner.column_span, owner.row_span);
}

namespace testing {

// Existing tables are not affected, since they keep no reference to the document; the next table
// for a path loads it again.
void forget_cell_table_documents() { document_cache().clear(); }

} // namespace testing

} // namespace oxlin::kite
