#include "export/XlsWriter.h"

#include "core/SafeFile.h"
#include "export/CompoundFile.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace xls {
namespace {

// Longest record body; a longer string table goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
constexpr int RowsPerBlock = 32;
constexpr quint16 RowHeightTwips = 285; // fits the 12-point default font
constexpr quint16 TextFormat = 49;      // built-in number format "@"
constexpr quint16 TitleFont = 5;        // font index 4 does not exist in BIFF
constexpr quint16 BlueColour = 12;      // default palette: 0x0000FF
constexpr quint16 AutoColour = 0x7FFF;
constexpr quint16 FirstCellXf = 15; // XFs 0-14 are the style XFs Excel expects

enum : quint16 {
    RecBof = 0x0809,
    RecEof = 0x000A,
    RecCodepage = 0x0042,
    RecWindow1 = 0x003D,
    RecFont = 0x0031,
    RecXf = 0x00E0,
    RecStyle = 0x0293,
    RecBoundSheet = 0x0085,
    RecSst = 0x00FC,
    RecExtSst = 0x00FF,
    RecContinue = 0x003C,
    RecIndex = 0x020B,
    RecDefaultRowHeight = 0x0225,
    RecPrintGridLines = 0x002B,
    RecGridSet = 0x0082,
    RecFooter = 0x0015,
    RecDefColWidth = 0x0055,
    RecColInfo = 0x007D,
    RecDimensions = 0x0200,
    RecRow = 0x0208,
    RecDbCell = 0x00D7,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecBlank = 0x0201,
    RecWindow2 = 0x023E,
};

void u8(QByteArray &b, quint8 v) { b.append(char(v)); }

void u16(QByteArray &b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

void u32(QByteArray &b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }

void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// A record is its id, its body length and its body; the length is filled in
// by endRecord.
int beginRecord(QByteArray &b, quint16 id)
{
    const int at = b.size();
    u16(b, id);
    u16(b, 0);
    return at;
}

void endRecord(QByteArray &b, int at)
{
    const int length = b.size() - at - 4;
    Q_ASSERT(length <= MaxRecordData);
    put16(b, at + 2, quint16(length));
}

void emptyRecord(QByteArray &b, quint16 id) { endRecord(b, beginRecord(b, id)); }

void wordRecord(QByteArray &b, quint16 id, quint16 value)
{
    const int r = beginRecord(b, id);
    u16(b, value);
    endRecord(b, r);
}

bool isLatin1(const QChar *text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i].unicode() > 0xFF)
            return false;
    return true;
}

// Characters as BIFF8 stores them: one byte each when every one fits, else UTF-16LE.
void appendChars(QByteArray &b, const QChar *text, int length, bool wide)
{
    const int at = b.size();
    b.resize(at + length * (wide ? 2 : 1));
    char *out = b.data() + at;
    if (wide)
        qToLittleEndian<quint16>(text, length, out);
    else
        for (int i = 0; i < length; ++i)
            out[i] = char(text[i].unicode());
}

// A string with its length in one byte (short) or two, then the option byte.
void unicodeString(QByteArray &b, const QString &text, bool shortLength)
{
    const bool wide = !isLatin1(text.constData(), int(text.size()));
    if (shortLength)
        u8(b, quint8(text.size()));
    else
        u16(b, quint16(text.size()));
    u8(b, wide ? 1 : 0);
    appendChars(b, text.constData(), int(text.size()), wide);
}

void bof(QByteArray &b, quint16 type)
{
    const int r = beginRecord(b, RecBof);
    u16(b, 0x0600); // BIFF8
    u16(b, type);
    u16(b, 0x0DBB); // build and year of Excel 97
    u16(b, 0x07CC);
    u32(b, 0);
    u32(b, 0x0006); // lowest version that can read the file: BIFF8
    endRecord(b, r);
}

void font(QByteArray &b, quint16 colour)
{
    const int r = beginRecord(b, RecFont);
    u16(b, 240); // 12 points in twips
    u16(b, 0);
    u16(b, colour);
    u16(b, 400); // normal weight
    u16(b, 0);
    u8(b, 0);
    u8(b, 0);
    u8(b, 134); // GB2312 character set
    u8(b, 0);
    unicodeString(b, QStringLiteral("宋体"), true);
    endRecord(b, r);
}

// usedAttributes: for a style XF a set bit means "ignore"; for a cell XF it
// means "this XF's own value, not the parent style's".
void xf(QByteArray &b, quint16 fontIndex, quint16 format, bool style, quint8 usedAttributes)
{
    const int r = beginRecord(b, RecXf);
    u16(b, fontIndex);
    u16(b, format);
    u16(b, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent, a cell XF has Normal
    u8(b, 0x20);                     // bottom aligned
    u8(b, 0);
    u8(b, 0);
    u8(b, usedAttributes);
    u32(b, 0);      // no borders
    u32(b, 0);      // no fill
    u16(b, 0x20C0); // pattern colours: system window text and background
    endRecord(b, r);
}

} // namespace

XlsWriter::XlsWriter(const QString &sheetName)
{
    sheetNames_ << (sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName.left(31));
}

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
    cell.sheet = quint16(sheetNames_.size() - 1);
    if (!cells_.empty() && cell.key() <= cells_.back().key())
        inOrder_ = false;
    cells_.push_back(cell);
    return true;
}

bool XlsWriter::setText(int row, int column, const QString &text, Style style)
{
    if (!inSheet(row, column))
        return false;
    if (text.isEmpty()) // Excel keeps no empty strings; some readers reject one
        return setBlank(row, column, style);
    QString value = text.left(MaxTextLength);
    if (value.size() < text.size() && value.back().isHighSurrogate())
        value.chop(1);
    Cell cell{};
    cell.kind = Kind::Text;
    cell.style = style;
    cell.sst = intern(value);
    return place(row, column, cell);
}

quint32 XlsWriter::intern(const QString &text)
{
    // std::hash of a string view is several times faster than qHash here.
    const quint32 hash = quint32(std::hash<std::u16string_view>()(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size()))));
    const size_t bytes = size_t(text.size()) * sizeof(QChar);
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
    for (; slots_[i].string; i = (i + 1) & mask) {
        if (slots_[i].hash != hash)
            continue;
        const QString &kept = strings_.at(slots_[i].string - 1);
        if (kept.size() == text.size()
            && std::memcmp(kept.constData(), text.constData(), bytes) == 0)
            return slots_[i].string - 1;
    }
    strings_.append(text);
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

void XlsWriter::reserve(int cells) { cells_.reserve(size_t(qMax(0, cells))); }

void XlsWriter::setColumnWidth(int column, int characters)
{
    if (column >= 0 && column < MaxColumns)
        columnWidths_.insert(column, qBound(0, characters, 255));
}

void XlsWriter::setPrintGridLines(bool on) { printGridLines_ = on; }

void XlsWriter::setFooter(const QString &footer) { footer_ = footer.left(255); }

std::vector<XlsWriter::Cell> XlsWriter::orderedCells() const
{
    std::vector<Cell> sorted = cells_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Cell &a, const Cell &b) { return a.key() < b.key(); });
    // Of the cells set at one place, the last one set counts.
    std::vector<Cell> out;
    out.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i + 1 == sorted.size() || sorted[i + 1].key() != sorted[i].key())
            out.push_back(sorted[i]);
    return out;
}

QVector<int> XlsWriter::writeGlobals(QByteArray &out, int labelCount) const
{
    bof(out, 0x0005);
    wordRecord(out, RecCodepage, 1200); // UTF-16

    // The first sheet shown and selected, the sheet tabs shown.
    const int window = beginRecord(out, RecWindow1);
    for (quint16 v : {quint16(0), quint16(0), quint16(0x4000), quint16(0x2000), quint16(0x0038),
                      quint16(0), quint16(0), quint16(1), quint16(600)})
        u16(out, v);
    endRecord(out, window);

    for (int i = 0; i < 4; ++i)
        font(out, AutoColour);
    font(out, BlueColour);

    xf(out, 0, 0, true, 0x00);
    for (int i = 1; i < 15; ++i)
        xf(out, 0, 0, true, 0xF4);
    xf(out, 0, 0, false, 0x00);          // Style::General
    xf(out, 0, TextFormat, false, 0xFC); // Style::Text
    xf(out, TitleFont, 0, false, 0xFC);  // Style::Title

    const int style = beginRecord(out, RecStyle);
    u16(out, 0x8000); // built-in style "Normal" on XF 0
    u8(out, 0);
    u8(out, 0xFF);
    endRecord(out, style);

    QVector<int> sheetPositions;
    for (const QString &name : sheetNames_) {
        const int sheet = beginRecord(out, RecBoundSheet);
        sheetPositions << int(out.size());
        u32(out, 0);
        u8(out, 0); // visible
        u8(out, 0); // worksheet
        unicodeString(out, name, true);
        endRecord(out, sheet);
    }

    writeSst(out, labelCount);
    emptyRecord(out, RecEof);
    return sheetPositions;
}

// The shared string table. A string's length and option byte stay together in
// one record; the characters of a string longer than a record go on in
// CONTINUE records, each starting with the option byte again.
void XlsWriter::writeSst(QByteArray &out, int labelCount) const
{
    const int count = int(strings_.size());
    const int perBucket = std::max(8, count / 128 + 1);
    QVector<QPair<quint32, quint16>> buckets;

    int record = beginRecord(out, RecSst);
    u32(out, quint32(labelCount));
    u32(out, quint32(count));
    const auto room = [&] { return MaxRecordData - int(out.size() - record - 4); };
    const auto continueRecord = [&] {
        endRecord(out, record);
        record = beginRecord(out, RecContinue);
    };
    for (int s = 0; s < count; ++s) {
        const QString &text = strings_.at(s);
        const QChar *chars = text.constData();
        const int length = int(text.size());
        const bool wide = !isLatin1(chars, length);
        const int unit = wide ? 2 : 1;
        // A string that fits a record starts a new one rather than being
        // split: simple readers (libfreexl) misread split strings.
        const int size = 3 + length * unit;
        if (room() < size && (size <= MaxRecordData || room() < 3 + unit))
            continueRecord();
        if (s % perBucket == 0)
            buckets.append({quint32(out.size()), quint16(out.size() - record)});
        u16(out, quint16(length));
        u8(out, wide ? 1 : 0);
        for (int done = 0; done < length;) {
            if (room() < unit) {
                continueRecord();
                u8(out, wide ? 1 : 0);
            }
            const int n = std::min(room() / unit, length - done);
            appendChars(out, chars + done, n, wide);
            done += n;
        }
    }
    endRecord(out, record);

    const int ext = beginRecord(out, RecExtSst);
    u16(out, quint16(perBucket));
    for (const auto &bucket : buckets) {
        u32(out, bucket.first);
        u16(out, bucket.second);
        u16(out, 0);
    }
    endRecord(out, ext);
}

// One sheet of the cells [first, last), in order.
void XlsWriter::writeSheet(QByteArray &out, const Cell *first, const Cell *last, bool active) const
{
    bof(out, 0x0010);

    const size_t count = size_t(last - first);
    const auto cells = [first](size_t k) -> const Cell & { return first[k]; };
    const bool empty = count == 0;
    const int firstRow = empty ? 0 : cells(0).row;
    const int lastRow = empty ? -1 : cells(count - 1).row;
    const int firstBlock = firstRow / RowsPerBlock;
    const int blocks = empty ? 0 : lastRow / RowsPerBlock - firstBlock + 1;

    // INDEX points ahead at DEFCOLWIDTH and at each block's DBCELL: filled in below.
    const int index = beginRecord(out, RecIndex);
    u32(out, 0);
    u32(out, quint32(firstRow));
    u32(out, quint32(lastRow + 1));
    const int defColWidthSlot = out.size();
    u32(out, 0);
    const int dbCellSlots = out.size();
    out.append(blocks * 4, char(0));
    endRecord(out, index);

    const int rowHeight = beginRecord(out, RecDefaultRowHeight);
    u16(out, 0);
    u16(out, RowHeightTwips);
    endRecord(out, rowHeight);
    wordRecord(out, RecPrintGridLines, printGridLines_ ? 1 : 0);
    wordRecord(out, RecGridSet, 1);
    const int footer = beginRecord(out, RecFooter);
    if (!footer_.isEmpty())
        unicodeString(out, footer_, false);
    endRecord(out, footer);

    put32(out, defColWidthSlot, quint32(out.size()));
    wordRecord(out, RecDefColWidth, 8);
    for (auto width = columnWidths_.cbegin(); width != columnWidths_.cend(); ++width) {
        const int r = beginRecord(out, RecColInfo);
        u16(out, quint16(width.key()));
        u16(out, quint16(width.key()));
        u16(out, quint16(width.value() * 256));
        u16(out, FirstCellXf);
        u16(out, 0x0002); // width set by the user: keep it
        u16(out, 0);
        endRecord(out, r);
    }

    int firstColumn = 0, lastColumn = -1;
    if (!empty) {
        const auto [low, high] = std::minmax_element(
            first, last, [](const Cell &a, const Cell &b) { return a.column < b.column; });
        firstColumn = low->column;
        lastColumn = high->column;
    }
    const int dimensions = beginRecord(out, RecDimensions);
    u32(out, quint32(firstRow));
    u32(out, quint32(lastRow + 1));
    u16(out, quint16(firstColumn));
    u16(out, quint16(lastColumn + 1));
    u16(out, 0);
    endRecord(out, dimensions);

    // Row blocks of 32 rows: their ROW records, their cells, then a DBCELL
    // with the offsets of the rows' first cells.
    size_t i = 0;
    for (int block = 0; block < blocks; ++block) {
        const int blockEnd = (firstBlock + block + 1) * RowsPerBlock;
        size_t end = i;
        while (end < count && cells(end).row < blockEnd)
            ++end;

        const int firstRowRecord = out.size();
        for (size_t k = i; k < end;) {
            size_t next = k;
            while (next < end && cells(next).row == cells(k).row)
                ++next;
            const int r = beginRecord(out, RecRow);
            u16(out, cells(k).row);
            u16(out, cells(k).column);
            u16(out, quint16(cells(next - 1).column + 1));
            u16(out, RowHeightTwips);
            u16(out, 0);
            u16(out, 0);
            u16(out, 0x0100);
            u16(out, FirstCellXf);
            endRecord(out, r);
            k = next;
        }

        QVarLengthArray<int, RowsPerBlock> rowStarts;
        for (size_t k = i; k < end; ++k) {
            const Cell &cell = cells(k);
            if (k == i || cell.row != cells(k - 1).row)
                rowStarts.append(out.size());
            char record[18];
            qToLittleEndian(cell.row, record + 4);
            qToLittleEndian(quint16(cell.column), record + 6);
            qToLittleEndian(quint16(FirstCellXf + quint16(cell.style)), record + 8);
            quint16 id = RecBlank, length = 6;
            switch (cell.kind) {
            case Kind::Blank: break;
            case Kind::Text:
                id = RecLabelSst;
                length = 10;
                qToLittleEndian(cell.sst, record + 10);
                break;
            case Kind::Number:
                id = RecNumber;
                length = 14;
                qToLittleEndian(cell.number, record + 10);
                break;
            case Kind::Boolean:
                id = RecBoolErr;
                length = 8;
                record[10] = cell.boolean ? 1 : 0;
                record[11] = 0; // a Boolean, not an error code
                break;
            }
            qToLittleEndian(id, record);
            qToLittleEndian(length, record + 2);
            out.append(record, 4 + length);
        }

        const int dbCell = out.size();
        put32(out, dbCellSlots + block * 4, quint32(dbCell));
        const int r = beginRecord(out, RecDbCell);
        u32(out, rowStarts.isEmpty() ? 0 : quint32(dbCell - firstRowRecord));
        for (int k = 0; k < rowStarts.size(); ++k)
            u16(out, quint16(k == 0 ? rowStarts[0] - (firstRowRecord + 20)
                                    : rowStarts[k] - rowStarts[k - 1]));
        endRecord(out, r);
        i = end;
    }

    const int window = beginRecord(out, RecWindow2);
    // Grid, headers, zeros, outline; the active sheet also selected and shown.
    u16(out, active ? 0x06B6 : 0x00B6);
    u16(out, 0);
    u16(out, 0);
    u32(out, 64); // grid line colour: automatic
    u16(out, 0);
    u16(out, 0);
    u32(out, 0);
    endRecord(out, window);
    emptyRecord(out, RecEof);
}

QByteArray XlsWriter::workbookStream() const
{
    std::vector<Cell> sorted;
    if (!inOrder_)
        sorted = orderedCells();
    const std::vector<Cell> &cells = inOrder_ ? cells_ : sorted;
    const int labels = int(std::count_if(cells.begin(), cells.end(),
                                         [](const Cell &c) { return c.kind == Kind::Text; }));

    qsizetype textBytes = 0;
    for (const QString &s : strings_)
        textBytes += 3 + s.size() * 2;
    QByteArray out;
    out.reserve(4096 + textBytes + textBytes / MaxRecordData * 5 + qsizetype(cells.size()) * 18
                + (qsizetype(cells.size()) / RowsPerBlock + 1) * 90);

    const QVector<int> sheetPositions = writeGlobals(out, labels);
    const Cell *first = cells.data();
    const Cell *const end = first + cells.size();
    for (int sheet = 0; sheet < sheetPositions.size(); ++sheet) {
        const Cell *last = first;
        while (last != end && last->sheet == sheet)
            ++last;
        put32(out, sheetPositions[sheet], quint32(out.size()));
        writeSheet(out, first, last, sheet == 0);
        first = last;
    }
    return out;
}

bool XlsWriter::save(const QString &fileName, QString *error) const
{
    core::SafeFile file(fileName);
    if (file.open()
        && writeCompoundFile(file.device(), QStringLiteral("Workbook"), workbookStream())
        && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace xls
