/*
 * Collects the cells of any number of sheets in memory and hands them to XlsStream in save(),
 * which takes them only in rising order of sheet, row and column. Each set call packs a cell into
 * a small Cell whose key() gives that order. place() notes when a cell breaks rising order, so
 * save() sorts only then. Texts are interned into strings_ and a cell keeps only an index, so a
 * repeated text is stored once.
 */
#include "export/XlsWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace xls {

XlsWriter::XlsWriter(const QString &sheetName)
{
    // An empty name falls back to Sheet1; a longer name is cut to 31 characters, Excel's limit for
    // a sheet name.
    sheetNames_ << (sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31));
}

// The name comes from the count alone: after one sheet the next is Sheet2, whatever the first was
// called.
void XlsWriter::addSheet() { sheetNames_ << QStringLiteral("Sheet%1").arg(sheetNames_.size() + 1); }

bool XlsWriter::inSheet(int row, int column)
{
    return row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns;
}

bool XlsWriter::place(int row, int column, Cell cell)
{
    if (!inSheet(row, column))
        return false;
    cell.row = quint16(row);
    cell.column = quint8(column);
    // A cell always goes to the sheet added last, and the sheet index is the top part of its key.
    cell.sheet = quint16(sheetNames_.size() - 1);
    // An equal or smaller key than the last cell means out of order or set twice, so save() must
    // sort and drop duplicates. Example: sheet 1, row 2, column 3 gives 1<<24 | 2<<8 | 3 =
    // 16777731.
    if (!cells_.empty() && cell.key() <= cells_.back().key())
        inOrder_ = false;
    cells_.push_back(cell);
    return true;
}

bool XlsWriter::setText(int row, int column, const QString &text, Style style)
{
    // Checked before interning, so a cell that is refused adds no string to the table.
    if (!inSheet(row, column))
        return false;
    if (text.isEmpty()) // Excel keeps no empty strings; some readers reject one
        return setBlank(row, column, style);
    Cell cell{};
    cell.kind = Kind::Text;
    cell.style = style;
    // Held as the cell keeps it, which also bounds what is held.
    const QStringView kept = XlsStream::cellText(text);
    // When nothing was cut, the given QString is used as it is instead of building a new one from
    // the view.
    cell.sst = intern(kept.size() == text.size() ? text : kept.toString());
    return place(row, column, cell);
}

// Returns the index of text in strings_, appending it when new. The slot table stays at most half
// full, so probes stay short, and its size stays a power of two, so hash & mask picks a slot.
quint32 XlsWriter::intern(const QString &text)
{
    // std::hash of a string view is several times faster than qHash here.
    const quint32 hash = quint32(std::hash<std::u16string_view>()(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size()))));
    const size_t bytes = size_t(text.size()) * sizeof(QChar);
    // The first string makes 1024 slots; at the 513th string (513 * 2 = 1026 > 1024) the table
    // doubles to 2048, and every filled slot is placed again by its stored hash.
    if ((size_t(strings_.size()) + 1) * 2 > slots_.size()) {
        std::vector<Slot> grown(std::max<size_t>(1024, slots_.size() * 2), Slot{0, 0});
        const size_t mask = grown.size() - 1;
        for (const Slot &slot : slots_) {
            if (!slot.string)
                continue;
            size_t i = slot.hash & mask;
            while (grown[i].string)
                i = (i + 1) & mask;
            grown[i] = slot;
        }
        slots_.swap(grown);
    }
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    // Linear probing up to an empty slot; a matching hash is confirmed by comparing the
    // characters, since different texts can share a hash.
    for (; slots_[i].string; i = (i + 1) & mask) {
        if (slots_[i].hash != hash)
            continue;
        const QString &kept = strings_.at(slots_[i].string - 1);
        if (kept.size() == text.size()
            && std::memcmp(kept.constData(), text.constData(), bytes) == 0)
            return slots_[i].string - 1;
    }
    strings_.append(text);
    // i is the empty slot where the probe stopped, so the same probe finds this text again.
    slots_[i] = Slot{hash, quint32(strings_.size())};
    return quint32(strings_.size() - 1);
}

bool XlsWriter::setNumber(int row, int column, double value, Style style)
{
    if (!std::isfinite(value))
        return false;
    Cell cell{};
    cell.kind = Kind::Number;
    cell.style = style;
    cell.number = value;
    return place(row, column, cell);
}

bool XlsWriter::setBoolean(int row, int column, bool value, Style style)
{
    Cell cell{};
    cell.kind = Kind::Boolean;
    cell.style = style;
    cell.boolean = value;
    return place(row, column, cell);
}

bool XlsWriter::setBlank(int row, int column, Style style)
{
    Cell cell{};
    cell.kind = Kind::Blank;
    cell.style = style;
    return place(row, column, cell);
}

// A negative count reserves nothing.
void XlsWriter::reserve(int cells) { cells_.reserve(size_t(qMax(0, cells))); }

void XlsWriter::setColumnWidth(int column, int characters)
{
    // Columns outside the sheet are ignored; widths are clamped to 0..255.
    if (column >= 0 && column < MaxColumns)
        columnWidths_.insert(column, qBound(0, characters, 255));
}

void XlsWriter::setPrintGridLines(bool on) { printGridLines_ = on; }

void XlsWriter::setFooter(const QString &footer) { footer_ = footer.left(255); }

std::vector<XlsWriter::Cell> XlsWriter::orderedCells() const
{
    // A copy is sorted so that cells_ stays as it is. stable_sort keeps cells with one key in the
    // order they were set, so the last one set comes last.
    std::vector<Cell> sorted = cells_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Cell &a, const Cell &b) { return a.key() < b.key(); });
    // Of the cells set at one place, the last one set counts.
    std::vector<Cell> out;
    out.reserve(sorted.size());
    // A cell is kept only when the next one has another key, which keeps the last cell set at each
    // place.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i + 1 == sorted.size() || sorted[i + 1].key() != sorted[i].key())
            out.push_back(sorted[i]);
    return out;
}

bool XlsWriter::save(const QString &fileName, QString *error) const
{
    XlsStream book(fileName, sheetNames_);
    for (auto width = columnWidths_.cbegin(); width != columnWidths_.cend(); ++width)
        book.setColumnWidth(width.key(), width.value());
    book.setPrintGridLines(printGridLines_);
    book.setFooter(footer_);
    std::vector<Cell> sorted;
    if (!inOrder_)
        sorted = orderedCells();
    // With no cell out of order the keys rise strictly, so cells_ has no duplicates and is used
    // without a copy.
    const std::vector<Cell> &cells = inOrder_ ? cells_ : sorted;
    auto cell = cells.cbegin();
    // Sorted by key, each sheet's cells form one run; a sheet with none is begun with lastRow <
    // firstRow, as empty. Otherwise its rows span from its first cell's row to its last.
    for (int sheet = 0; sheet < sheetCount(); ++sheet) {
        auto end = cell;
        while (end != cells.cend() && end->sheet == sheet)
            ++end;
        if (end == cell)
            book.beginSheet(0, -1);
        else
            book.beginSheet(cell->row, (end - 1)->row);
        for (; cell != end; ++cell) {
            switch (cell->kind) {
            case Kind::Blank: book.setBlank(cell->row, cell->column, cell->style); break;
            case Kind::Text:
                book.setText(cell->row, cell->column, strings_.at(int(cell->sst)), cell->style);
                break;
            case Kind::Number:
                book.setNumber(cell->row, cell->column, cell->number, cell->style);
                break;
            case Kind::Boolean:
                book.setBoolean(cell->row, cell->column, cell->boolean, cell->style);
                break;
            }
        }
    }
    // The calls above are not checked one by one; finish() reports any write that failed.
    return book.finish(error);
}

} // namespace xls
