#include "export/XlsStream.h"

#include "core/SafeFile.h"
#include "export/CompoundFile.h"

#include <QMap>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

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

// The shared string table's cache: texts of up to this many bytes in this
// many places, a place taken by the last text whose hash falls on it.
constexpr int CacheSlots = 1 << 14;
constexpr qsizetype CachedTextBytes = 64;
// EXTSST: at most this many buckets of the string table.
constexpr int MaxBuckets = 128;
constexpr int GlobalsPart = 0;
constexpr int SheetsPart = 1;

enum class Kind : quint8 { Blank, Text, Number, Boolean };

struct Cell {
    quint16 row;
    quint8 column;
    Kind kind;
    Style style;
    union {
        quint32 sst;
        double number;
        bool boolean;
    };
};

// What finish() fills in of a sheet: places in the sheets' part.
struct SheetPlaces {
    qint64 start = 0;       // BOF
    qint64 index = 0;       // INDEX, past its row range
    qint64 defColWidth = 0; // DEFCOLWIDTH
    std::vector<qint64> dbCells;
    std::vector<std::pair<int, qint64>> colInfo; // column, its width
};

QByteArray bytes16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray bytes32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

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

// A record is its id, its body length and its body; the length is filled in
// by endRecord.
int beginRecord(QByteArray &b, quint16 id)
{
    const int at = int(b.size()); // a record buffer holds a block of rows
    u16(b, id);
    u16(b, 0);
    return at;
}

void endRecord(QByteArray &b, int at)
{
    const int length = int(b.size()) - at - 4;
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
    const qsizetype at = b.size();
    b.resize(at + qsizetype(length) * (wide ? 2 : 1));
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

struct XlsStream::Private {
    explicit Private(const QString &fileName) : file(fileName), book(file, 2) {}

    core::SafeFile file;
    CompoundFileWriter book;
    bool ok = false; // open, and every write so far done
    QStringList sheetNames;
    QMap<int, int> widths;
    bool printGridLines = false;
    QString footer;

    // The globals.
    std::vector<qint64> sheetPositions; // each BOUNDSHEET's stream position
    qint64 sstCounts = 0;               // the string table's two counts
    qint64 record = 0;                  // the SST or CONTINUE record being filled
    quint32 total = 0;                  // cells that name a string
    quint32 unique = 0;                 // strings in the table
    quint32 stride = 8;                 // strings per EXTSST bucket
    std::vector<std::pair<quint32, quint16>> buckets;
    struct Slot {
        size_t hash = 0;
        quint32 index = 0;
        QByteArray key;
    };
    std::vector<Slot> cache = std::vector<Slot>(CacheSlots);
    QByteArray encoded; // a string as the table holds it: option byte, characters
    std::vector<char16_t> utf16;

    // The sheet being written.
    int sheet = -1;
    bool inSheet = false;
    int firstRow = 0, lastRow = -1;
    int lastCellRow = -1, lastCellColumn = -1;
    int minColumn = 0, maxColumn = -1;
    qint64 dimensions = 0;
    int block = 0;
    std::vector<Cell> cells; // of the block
    std::vector<SheetPlaces> places;

    qint64 position(int part) { return book.size(part); }
    bool patch(int part, qint64 at, const QByteArray &bytes)
    {
        return ok = ok && book.patch(part, at, bytes);
    }
    int room() const { return MaxRecordData - int(book.size(GlobalsPart) - record - 4); }

    void writeGlobals();
    void continueRecord();
    void writeString(const char *chars, int length, bool wide);
    quint32 intern(int length, bool wide);
    bool canPlace(int row, int column) const;
    void place(int row, int column, Cell cell);
    // The text just encoded, interned and placed.
    bool placeText(int row, int column, Style style, int length, bool wide);
    void writeBlock();
    void beginSheet(int first, int last);
    void endSheet();
    void endGlobals();
};

void XlsStream::Private::writeGlobals()
{
    QByteArray &out = book.pending(GlobalsPart);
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

    // Each sheet's position is known when the globals end.
    for (const QString &name : sheetNames) {
        const int sheet = beginRecord(out, RecBoundSheet);
        sheetPositions.push_back(out.size());
        u32(out, 0);
        u8(out, 0); // visible
        u8(out, 0); // worksheet
        unicodeString(out, name, true);
        endRecord(out, sheet);
    }

    // The string table, its counts and its length filled in at the end.
    record = out.size();
    beginRecord(out, RecSst);
    sstCounts = out.size();
    u32(out, 0);
    u32(out, 0);
}

void XlsStream::Private::continueRecord()
{
    patch(GlobalsPart, record + 2, bytes16(quint16(book.size(GlobalsPart) - record - 4)));
    record = position(GlobalsPart);
    beginRecord(book.pending(GlobalsPart), RecContinue);
}

// A string's length and option byte stay together in one record; the
// characters of a string longer than a record go on in CONTINUE records,
// each starting with the option byte again. A string that fits a record
// starts a new one rather than being split: simple readers (libfreexl)
// misread split strings.
void XlsStream::Private::writeString(const char *chars, int length, bool wide)
{
    const int unit = wide ? 2 : 1;
    const int size = 3 + length * unit;
    if (room() < size && (size <= MaxRecordData || room() < 3 + unit))
        continueRecord();
    if (unique % stride == 0) {
        const qint64 at = position(GlobalsPart);
        buckets.emplace_back(quint32(at), quint16(at - record));
        if (buckets.size() > size_t(MaxBuckets)) {
            // Half as many buckets of twice the strings.
            for (size_t k = 0; 2 * k < buckets.size(); ++k)
                buckets[k] = buckets[2 * k];
            buckets.resize((buckets.size() + 1) / 2);
            stride *= 2;
        }
    }
    ++unique;
    QByteArray &out = book.pending(GlobalsPart);
    u16(out, quint16(length));
    u8(out, wide ? 1 : 0);
    for (int done = 0; done < length;) {
        if (room() < unit) {
            continueRecord();
            u8(out, wide ? 1 : 0);
        }
        const int n = std::min(room() / unit, length - done);
        out.append(chars + qsizetype(done) * unit, qsizetype(n) * unit);
        done += n;
    }
    ok = ok && book.flushFull(GlobalsPart);
}

bool XlsStream::Private::placeText(int row, int column, Style style, int length, bool wide)
{
    Cell cell{};
    cell.kind = Kind::Text;
    cell.style = style;
    cell.sst = intern(length, wide);
    ++total;
    place(row, column, cell);
    return ok;
}

quint32 XlsStream::Private::intern(int length, bool wide)
{
    const size_t hash = std::hash<std::string_view>()(
        std::string_view(encoded.constData(), size_t(encoded.size())));
    Slot &slot = cache[hash & (CacheSlots - 1)];
    if (slot.hash == hash && slot.key == encoded)
        return slot.index;
    const quint32 index = unique;
    writeString(encoded.constData() + 1, length, wide);
    if (encoded.size() <= CachedTextBytes)
        slot = Slot{hash, index, encoded};
    return index;
}

bool XlsStream::Private::canPlace(int row, int column) const
{
    return ok && inSheet && row >= firstRow && row <= lastRow && column >= 0 && column < MaxColumns
           && (row > lastCellRow || (row == lastCellRow && column > lastCellColumn));
}

void XlsStream::Private::place(int row, int column, Cell cell)
{
    for (const int b = row / RowsPerBlock; block < b; ++block)
        writeBlock();
    cell.row = quint16(row);
    cell.column = quint8(column);
    cells.push_back(cell);
    lastCellRow = row;
    lastCellColumn = column;
    minColumn = std::min(minColumn, column);
    maxColumn = std::max(maxColumn, column);
}

// A block of 32 rows: their ROW records, their cells, then a DBCELL with
// the offsets of the rows' first cells.
void XlsStream::Private::writeBlock()
{
    QByteArray &out = book.pending(SheetsPart);
    const qint64 base = book.pendingStart(SheetsPart);
    const size_t count = cells.size();
    const int firstRowRecord = int(out.size());
    for (size_t k = 0; k < count;) {
        size_t next = k;
        while (next < count && cells[next].row == cells[k].row)
            ++next;
        const int r = beginRecord(out, RecRow);
        u16(out, cells[k].row);
        u16(out, cells[k].column);
        u16(out, quint16(cells[next - 1].column + 1));
        u16(out, RowHeightTwips);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x0100);
        u16(out, FirstCellXf);
        endRecord(out, r);
        k = next;
    }

    QVarLengthArray<int, RowsPerBlock> rowStarts;
    for (size_t k = 0; k < count; ++k) {
        const Cell &cell = cells[k];
        if (k == 0 || cell.row != cells[k - 1].row)
            rowStarts.append(int(out.size()));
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

    const int dbCell = int(out.size());
    places.back().dbCells.push_back(base + dbCell);
    const int r = beginRecord(out, RecDbCell);
    u32(out, rowStarts.isEmpty() ? 0 : quint32(dbCell - firstRowRecord));
    for (int k = 0; k < rowStarts.size(); ++k)
        u16(out, quint16(k == 0 ? rowStarts[0] - (firstRowRecord + 20)
                                : rowStarts[k] - rowStarts[k - 1]));
    endRecord(out, r);
    cells.clear();
    ok = ok && book.flushFull(SheetsPart);
}

void XlsStream::Private::beginSheet(int first, int last)
{
    ++sheet;
    inSheet = true;
    const bool empty = last < first;
    firstRow = empty ? 0 : first;
    lastRow = empty ? -1 : last;
    lastCellRow = -1;
    lastCellColumn = -1;
    minColumn = MaxColumns;
    maxColumn = -1;
    block = firstRow / RowsPerBlock;
    cells.clear();
    cells.reserve(size_t(RowsPerBlock) * 16);

    SheetPlaces p;
    QByteArray &out = book.pending(SheetsPart);
    const qint64 base = book.pendingStart(SheetsPart);
    p.start = base + out.size();
    bof(out, 0x0010);

    // INDEX points ahead at DEFCOLWIDTH and at each block's DBCELL.
    const int blocks = empty ? 0 : lastRow / RowsPerBlock - firstRow / RowsPerBlock + 1;
    const int index = beginRecord(out, RecIndex);
    u32(out, 0);
    u32(out, quint32(firstRow));
    u32(out, quint32(lastRow + 1));
    p.index = base + out.size();
    u32(out, 0);
    out.append(qsizetype(blocks) * 4, char(0));
    endRecord(out, index);

    const int rowHeight = beginRecord(out, RecDefaultRowHeight);
    u16(out, 0);
    u16(out, RowHeightTwips);
    endRecord(out, rowHeight);
    wordRecord(out, RecPrintGridLines, printGridLines ? 1 : 0);
    wordRecord(out, RecGridSet, 1);
    const int footerRecord = beginRecord(out, RecFooter);
    if (!footer.isEmpty())
        unicodeString(out, footer, false);
    endRecord(out, footerRecord);

    p.defColWidth = base + out.size();
    wordRecord(out, RecDefColWidth, 8);
    for (auto width = widths.cbegin(); width != widths.cend(); ++width) {
        const int r = beginRecord(out, RecColInfo);
        u16(out, quint16(width.key()));
        u16(out, quint16(width.key()));
        p.colInfo.emplace_back(width.key(), base + out.size());
        u16(out, quint16(width.value() * 256));
        u16(out, FirstCellXf);
        u16(out, 0x0002); // width set by the user: keep it
        u16(out, 0);
        endRecord(out, r);
    }

    // The columns are known when the sheet ends.
    const int dims = beginRecord(out, RecDimensions);
    u32(out, quint32(firstRow));
    u32(out, quint32(lastRow + 1));
    dimensions = base + out.size();
    u16(out, 0);
    u16(out, 0);
    u16(out, 0);
    endRecord(out, dims);
    places.push_back(std::move(p));
}

void XlsStream::Private::endSheet()
{
    if (!inSheet)
        return;
    inSheet = false;
    if (lastRow >= firstRow)
        for (; block <= lastRow / RowsPerBlock; ++block)
            writeBlock();
    QByteArray &out = book.pending(SheetsPart);
    const int window = beginRecord(out, RecWindow2);
    // Grid, headers, zeros, outline; the first sheet also selected and shown.
    u16(out, sheet == 0 ? 0x06B6 : 0x00B6);
    u16(out, 0);
    u16(out, 0);
    u32(out, 64); // grid line colour: automatic
    u16(out, 0);
    u16(out, 0);
    u32(out, 0);
    endRecord(out, window);
    emptyRecord(out, RecEof);
    const bool none = maxColumn < 0;
    patch(SheetsPart, dimensions, bytes16(quint16(none ? 0 : minColumn)));
    patch(SheetsPart, dimensions + 2, bytes16(quint16(maxColumn + 1)));
    ok = ok && book.flushFull(SheetsPart);
}

// The end of the string table, its EXTSST and the globals' EOF. Once the
// file streams, the globals fill whole sectors, the sheets' sectors
// following them in the stream: an unused string of the right length
// makes up the difference.
void XlsStream::Private::endGlobals()
{
    const bool pad = book.streaming();
    const quint32 count = unique + (pad ? 1 : 0);
    quint32 perBucket = stride;
    const auto bucketsOf = [&](quint32 s) { return (count + s - 1) / s; };
    while (bucketsOf(perBucket) > quint32(MaxBuckets))
        perBucket *= 2;
    const int extSst = 4 + 2 + 8 * int(bucketsOf(perBucket));
    if (pad) {
        const qint64 used = position(GlobalsPart) + extSst + 4;
        int fill = int((CompoundFileWriter::SectorSize - used % CompoundFileWriter::SectorSize)
                       % CompoundFileWriter::SectorSize);
        // In this record (a length, an option byte, a character or more),
        // or in a CONTINUE record of its own.
        while (!(fill >= 4 && fill <= room()) && !(fill >= 8 && fill > room()))
            fill += CompoundFileWriter::SectorSize;
        int length = fill - 3;
        if (fill > room()) {
            continueRecord();
            length -= 4;
        }
        const QByteArray spaces(length, ' ');
        writeString(spaces.constData(), length, false);
    }
    patch(GlobalsPart, record + 2, bytes16(quint16(position(GlobalsPart) - record - 4)));

    QByteArray &out = book.pending(GlobalsPart);
    const int ext = beginRecord(out, RecExtSst);
    u16(out, quint16(perBucket));
    const quint32 thin = perBucket / stride;
    for (size_t k = 0; k < buckets.size(); k += thin) {
        u32(out, buckets[k].first);
        u16(out, buckets[k].second);
        u16(out, 0);
    }
    endRecord(out, ext);
    emptyRecord(out, RecEof);
}

XlsStream::XlsStream(const QString &fileName, const QStringList &sheetNames)
    : d(std::make_unique<Private>(fileName))
{
    for (const QString &name : sheetNames)
        d->sheetNames << (name.isEmpty() ? QStringLiteral("Sheet%1").arg(d->sheetNames.size() + 1)
                                         : name.left(31));
    if (d->sheetNames.isEmpty())
        d->sheetNames << QStringLiteral("Sheet1");
    d->ok = d->file.open();
    if (d->ok)
        d->writeGlobals();
}

XlsStream::~XlsStream() = default;

void XlsStream::setColumnWidth(int column, int characters)
{
    if (column < 0 || column >= MaxColumns)
        return;
    const int width = qBound(0, characters, 255);
    if (d->sheet < 0) {
        d->widths.insert(column, width);
        return;
    }
    // A column that has its width on every sheet.
    if (d->widths.contains(column))
        d->widths.insert(column, width);
}

void XlsStream::setPrintGridLines(bool on) { d->printGridLines = on; }

void XlsStream::setFooter(const QString &footer) { d->footer = footer.left(255); }

bool XlsStream::beginSheet(int firstRow, int lastRow)
{
    if (!d->ok || d->sheet + 1 >= d->sheetNames.size() || firstRow < 0 || lastRow >= MaxRows)
        return false;
    d->endSheet();
    d->beginSheet(firstRow, lastRow);
    return d->ok;
}

QStringView XlsStream::cellText(QStringView text)
{
    QStringView value = text.left(MaxTextLength);
    if (value.size() < text.size() && value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

bool XlsStream::setText(int row, int column, QStringView text, Style style)
{
    if (text.isEmpty()) // Excel keeps no empty strings; some readers reject one
        return setBlank(row, column, style);
    if (!d->canPlace(row, column))
        return false;
    const QStringView value = cellText(text);
    const int length = int(value.size());
    const bool wide = !isLatin1(value.data(), length);
    d->encoded.resize(1 + length * (wide ? 2 : 1));
    d->encoded[0] = char(wide ? 1 : 0);
    char *chars = d->encoded.data() + 1;
    if (wide)
        qToLittleEndian<quint16>(value.data(), length, chars);
    else
        for (int i = 0; i < length; ++i)
            chars[i] = char(value[i].unicode());
    return d->placeText(row, column, style, length, wide);
}

bool XlsStream::setTextUtf8(int row, int column, QByteArrayView text, Style style)
{
    if (text.isEmpty())
        return setBlank(row, column, style);
    if (!d->canPlace(row, column))
        return false;
    bool ascii = text.size() <= MaxTextLength;
    for (qsizetype i = 0; ascii && i < text.size(); ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (!ascii) {
        d->utf16.resize(size_t(text.size()) + 1);
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar *begin = reinterpret_cast<const QChar *>(d->utf16.data());
        const QChar *end = decode.appendToBuffer(const_cast<QChar *>(begin), text);
        return setText(row, column, QStringView(begin, end), style);
    }
    // ASCII is stored as it is: one byte a character.
    const int length = int(text.size());
    d->encoded.resize(1 + length);
    d->encoded[0] = 0;
    std::memcpy(d->encoded.data() + 1, text.data(), size_t(length));
    return d->placeText(row, column, style, length, false);
}

bool XlsStream::setNumber(int row, int column, double value, Style style)
{
    if (!std::isfinite(value) || !d->canPlace(row, column))
        return false;
    Cell cell{};
    cell.kind = Kind::Number;
    cell.style = style;
    cell.number = value;
    d->place(row, column, cell);
    return d->ok;
}

bool XlsStream::setBoolean(int row, int column, bool value, Style style)
{
    if (!d->canPlace(row, column))
        return false;
    Cell cell{};
    cell.kind = Kind::Boolean;
    cell.style = style;
    cell.boolean = value;
    d->place(row, column, cell);
    return d->ok;
}

bool XlsStream::setBlank(int row, int column, Style style)
{
    if (!d->canPlace(row, column))
        return false;
    Cell cell{};
    cell.kind = Kind::Blank;
    cell.style = style;
    d->place(row, column, cell);
    return d->ok;
}

bool XlsStream::ok() const { return d->ok; }

bool XlsStream::finish(QString *error)
{
    if (d->ok) {
        d->endSheet();
        while (d->sheet + 1 < d->sheetNames.size()) {
            d->beginSheet(0, -1);
            d->endSheet();
        }
        d->endGlobals();
    }
    if (d->ok) {
        // The sheets follow the globals in the stream.
        const qint64 globals = d->position(GlobalsPart);
        for (size_t s = 0; s < d->places.size(); ++s)
            d->patch(GlobalsPart, d->sheetPositions[s],
                     bytes32(quint32(globals + d->places[s].start)));
        d->patch(GlobalsPart, d->sstCounts, bytes32(d->total) + bytes32(d->unique));
        for (const SheetPlaces &p : d->places) {
            QByteArray index = bytes32(quint32(globals + p.defColWidth));
            for (qint64 dbCell : p.dbCells)
                index += bytes32(quint32(globals + dbCell));
            d->patch(SheetsPart, p.index, index);
            for (const auto &[column, at] : p.colInfo)
                d->patch(SheetsPart, at, bytes16(quint16(d->widths.value(column) * 256)));
        }
    }
    if (d->ok && d->book.finish(QStringLiteral("Workbook")) && d->file.commit())
        return true;
    d->ok = false;
    if (error) {
        *error = d->book.error();
        if (error->isEmpty())
            *error = d->file.errorString();
    }
    return false;
}

} // namespace xls
