/*
 * Builds an OLE2 compound file holding a single stream: a header sector, then the data sectors,
 * then the mini FAT, directory, FAT and DIFAT sectors. Sector numbers count from the sector after
 * the header, so sector s starts at byte (s+1)*512. writeCompoundFile lays out a stream that is
 * held whole in memory. CompoundFileWriter writes each part's whole sectors as they fill and
 * records them as runs; finish() then chains those runs in part order in the FAT, appends the
 * directory and the tables, and writes the header last over a zeroed placeholder. Both paths size
 * their tables with tableSectors and share the byte builders.
 */
#include "export/CompoundFile.h"

#include "core/SafeFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

namespace xls {
namespace {

constexpr quint32 SectorSize = 512;
constexpr quint32 MiniSectorSize = 64;
constexpr quint32 MiniStreamCutoff = 4096;
constexpr quint32 EntriesPerSector = SectorSize / 4;
constexpr quint32 HeaderFatSlots = 109;
constexpr quint32 DirEntrySize = 128;

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

quint32 ceilDiv(quint64 a, quint64 b) { return quint32((a + b - 1) / b); }

void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }

void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// A sector table (FAT, mini FAT) as bytes, padded with free entries to whole sectors.
QByteArray tableBytes(const std::vector<quint32> &entries, quint32 sectors)
{
    // Each 0xFF byte fills an entry with FreeSect, so slots past the given entries read as free.
    QByteArray b(int(sectors * SectorSize), char(0xFF));
    for (size_t i = 0; i < entries.size(); ++i)
        put32(b, int(i * 4), entries[i]);
    return b;
}

// Appends a chain of count sectors starting at first.
void chain(std::vector<quint32> &table, quint32 first, quint32 count)
{
    // The table must already hold first+count entries. For example, first 3 and count 3 give
    // entries 3→4, 4→5 and 5→EndOfChain; a count of 0 writes nothing.
    for (quint32 i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : EndOfChain;
}

void dirEntry(QByteArray &dir, int index, const QString &name, quint8 type, quint32 child,
              quint32 start, quint32 size)
{
    const int at = index * int(DirEntrySize);
    // Only 31 characters are kept, because the name field holds 64 bytes including the terminating
    // null.
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(dir, at + i * 2, n.at(i).unicode());
    // The stored length is in bytes and counts the terminating null: "Root Entry" gives (10+1)*2 =
    // 22.
    put16(dir, at + 64, quint16((n.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1; // black: a one-node tree is trivially balanced
    put32(dir, at + 68, NoStream);
    put32(dir, at + 72, NoStream);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

// Sectors of the FAT and of the DIFAT for a file of this many other sectors:
// the FAT must also map its own sectors and those of the DIFAT.
std::pair<quint32, quint32> tableSectors(quint32 others)
{
    // Adding FAT or DIFAT sectors can make the file need more of them, so the loop repeats until
    // the counts stop changing. For example, with others = 200: 201 sectors need 2 FAT sectors,
    // 202 still need 2, so the result is {2, 0}.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = others + fatSectors + difatSectors;
        const quint32 needFat = ceilDiv(total, EntriesPerSector);
        const quint32 needDifat =
            needFat > HeaderFatSlots ? ceilDiv(needFat - HeaderFatSlots, EntriesPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            return {fatSectors, difatSectors};
        fatSectors = needFat;
        difatSectors = needDifat;
    }
}

struct Places {
    quint32 fatSectors, firstFat;
    quint32 difatSectors, firstDifat;
    quint32 firstDir;
    quint32 miniFatSectors = 0, firstMiniFat = EndOfChain;
};

QByteArray headerBytes(const Places &p)
{
    QByteArray header(int(SectorSize), char(0));
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, p.fatSectors);
    put32(header, 48, p.firstDir);
    put32(header, 56, MiniStreamCutoff);
    // The mini FAT start is only meaningful when a mini FAT exists; otherwise the field is
    // EndOfChain.
    put32(header, 60, p.miniFatSectors ? p.firstMiniFat : EndOfChain);
    put32(header, 64, p.miniFatSectors);
    put32(header, 68, p.difatSectors ? p.firstDifat : EndOfChain);
    put32(header, 72, p.difatSectors);
    for (quint32 i = 0; i < HeaderFatSlots; ++i)
        put32(header, int(76 + i * 4), i < p.fatSectors ? p.firstFat + i : FreeSect);
    return header;
}

// The root entry (holding the mini stream, if any) and the stream.
QByteArray directoryBytes(const QString &streamName, quint32 miniStart, quint32 miniSize,
                          quint32 start, quint32 size)
{
    QByteArray dir(int(SectorSize), char(0));
    // Every sibling and child link is first set to NoStream, so the two unused entries in the
    // sector hold no links.
    for (quint32 i = 0; i < SectorSize / DirEntrySize; ++i) {
        const int at = int(i * DirEntrySize);
        put32(dir, at + 68, NoStream);
        put32(dir, at + 72, NoStream);
        put32(dir, at + 76, NoStream);
    }
    dirEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, miniStart, miniSize);
    // A stream of size 0 owns no sectors, so its start is EndOfChain.
    dirEntry(dir, 1, streamName, 2, NoStream, size ? start : EndOfChain, size);
    return dir;
}

// DIFAT sectors: the FAT sector numbers the header has no room for, 127 a
// sector, each ending in the number of the next.
QByteArray difatBytes(const Places &p)
{
    QByteArray difat(int(p.difatSectors * SectorSize), char(0xFF));
    for (quint32 i = HeaderFatSlots; i < p.fatSectors; ++i) {
        const quint32 k = i - HeaderFatSlots;
        // Overflow FAT number k goes into DIFAT sector k/127, slot k%127. For example, 300 FAT
        // sectors leave 191 numbers, which fill 127 slots of the first DIFAT sector and 64 of the
        // second.
        put32(difat, int((k / 127) * SectorSize + (k % 127) * 4), p.firstFat + i);
    }
    for (quint32 d = 0; d < p.difatSectors; ++d)
        put32(difat, int(d * SectorSize + 127 * 4),
              d + 1 < p.difatSectors ? p.firstDifat + d + 1 : EndOfChain);
    return difat;
}

void markTables(std::vector<quint32> &fat, const Places &p)
{
    // The FAT also has to describe the sectors that hold the FAT and the DIFAT themselves.
    for (quint32 i = 0; i < p.fatSectors; ++i)
        fat[p.firstFat + i] = FatSect;
    for (quint32 i = 0; i < p.difatSectors; ++i)
        fat[p.firstDifat + i] = DifSect;
}

// Runs of whole sectors go to the disk in pieces of this size.
constexpr qsizetype RunBytes = 1 << 20;

} // namespace

bool writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream)
{
    const quint32 size = quint32(stream.size());
    const bool mini = size < MiniStreamCutoff;
    // Example for a 1000-byte stream: 16 mini sectors make 1024 bytes, which fill 2 data sectors.
    // One mini FAT sector follows at 2 and the directory at 3; tableSectors(4) then gives one FAT
    // sector at 4.
    const quint32 miniSectors = mini ? ceilDiv(size, MiniSectorSize) : 0;
    // In the mini case the data sectors hold the mini stream (the root entry's data).
    const quint32 dataSectors = mini ? ceilDiv(quint64(miniSectors) * MiniSectorSize, SectorSize)
                                     : ceilDiv(size, SectorSize);
    const quint32 miniFatSectors = ceilDiv(quint64(miniSectors) * 4, SectorSize);
    const quint32 dirSectors = 1;

    Places p;
    p.miniFatSectors = miniFatSectors;
    p.firstMiniFat = dataSectors;
    p.firstDir = p.firstMiniFat + miniFatSectors;
    std::tie(p.fatSectors, p.difatSectors) = tableSectors(p.firstDir + dirSectors);
    p.firstFat = p.firstDir + dirSectors;
    p.firstDifat = p.firstFat + p.fatSectors;

    std::vector<quint32> fat(size_t(p.fatSectors) * EntriesPerSector, FreeSect);
    chain(fat, 0, dataSectors);
    // The mini FAT sectors are chained in the main FAT; a count of 0 leaves the FAT unchanged.
    chain(fat, p.firstMiniFat, miniFatSectors);
    chain(fat, p.firstDir, dirSectors);
    markTables(fat, p);

    const QByteArray header = headerBytes(p);
    // The root entry's data is the mini stream, which starts at sector 0; the stream's own start
    // of 0 is then a mini sector number.
    const QByteArray dir = directoryBytes(streamName, miniSectors ? 0 : EndOfChain,
                                          miniSectors * MiniSectorSize, 0, size);
    const QByteArray difat = difatBytes(p);

    std::vector<quint32> miniFat;
    if (miniSectors) {
        miniFat.assign(miniSectors, FreeSect);
        chain(miniFat, 0, miniSectors);
    }

    // The data sectors are padded with zeros up to a whole sector, for example 1024 - 1000 = 24
    // bytes. The writes below follow the sector order given by Places.
    const qint64 padding = qint64(dataSectors) * SectorSize - size;
    return device.write(header) == header.size() && device.write(stream) == stream.size()
           && device.write(QByteArray(int(padding), char(0))) == padding
           && device.write(tableBytes(miniFat, miniFatSectors))
                  == qint64(miniFatSectors) * SectorSize
           && device.write(dir) == dir.size()
           && device.write(tableBytes(fat, p.fatSectors)) == qint64(p.fatSectors) * SectorSize
           && device.write(difat) == difat.size();
}

// ---- CompoundFileWriter -----------------------------------------------------

CompoundFileWriter::CompoundFileWriter(core::SafeFile &file, int parts)
    : m_file(file), m_parts(size_t(parts))
{}

qint64 CompoundFileWriter::size(int part) const
{
    const Part &p = m_parts[size_t(part)];
    // A part's size counts the bytes already on the disk plus those still pending.
    return p.flushed + p.pending.size();
}

bool CompoundFileWriter::writeSectors(Part &part, qsizetype bytes)
{
    // On the first write, a zeroed header-sized block is put down so that data sector s lands at
    // byte (s+1)*512, the same place patch() and finish() expect it.
    if (!m_streaming) {
        // The header's place; it is written last.
        if (!m_file.write(QByteArray(int(SectorSize), char(0))))
            return false;
        m_streaming = true;
    }
    if (!m_file.write(QByteArray::fromRawData(part.pending.constData(), bytes)))
        return false;
    // bytes must be a whole number of sectors; the callers pass only such sizes.
    const quint32 count = quint32(bytes / SectorSize);
    // If no other part has written since this part's last run, the run ends exactly at m_sectors
    // and is extended rather than split.
    if (!part.runs.empty() && part.runs.back().first + part.runs.back().second == m_sectors)
        part.runs.back().second += count;
    else
        part.runs.emplace_back(m_sectors, count);
    m_sectors += count;
    part.flushed += bytes;
    part.pending.remove(0, bytes);
    return true;
}

bool CompoundFileWriter::flushFull(int part)
{
    Part &p = m_parts[size_t(part)];
    if (p.pending.size() < RunBytes)
        return true;
    // Only whole sectors are written and the remainder stays pending. For example, 1,048,700
    // pending bytes write 2048 sectors and leave 124 bytes pending.
    return writeSectors(p, p.pending.size() / SectorSize * SectorSize);
}

bool CompoundFileWriter::patch(int part, qint64 at, QByteArrayView bytes)
{
    Part &p = m_parts[size_t(part)];
    // What is still pending is changed in memory.
    while (!bytes.isEmpty() && at + bytes.size() > p.flushed) {
        const qint64 from = std::max(at, p.flushed);
        const qsizetype skip = qsizetype(from - at);
        std::memcpy(p.pending.data() + (from - p.flushed), bytes.data() + skip,
                    size_t(bytes.size() - skip));
        bytes = bytes.first(skip);
    }
    // The rest is on the disk, sector by sector along the part's runs.
    qint64 runStart = 0; // part offset of the run
    for (const auto &[first, count] : p.runs) {
        const qint64 runBytes = qint64(count) * SectorSize;
        while (!bytes.isEmpty() && at < runStart + runBytes) {
            const qint64 n = std::min<qint64>(bytes.size(), runStart + runBytes - at);
            // A run's sectors are consecutive on disk. For example, a run starting at sector 10,
            // with at 100 bytes into it, is written at byte (10+1)*512+100 = 5732.
            const qint64 position = (qint64(first) + 1) * SectorSize + (at - runStart);
            if (!m_file.writeAt(position, bytes.first(n)))
                return false;
            bytes = bytes.sliced(n);
            at += n;
        }
        runStart += runBytes;
    }
    return true;
}

bool CompoundFileWriter::finish(const QString &streamName)
{
    qint64 total = 0;
    for (const Part &p : m_parts)
        total += size(int(&p - m_parts.data()));
    if (!m_streaming) {
        QByteArray stream;
        stream.reserve(total);
        for (const Part &p : m_parts)
            stream += p.pending;
        // No run has reached the disk, so the file is still empty and the whole stream can be
        // written in one pass, header first.
        return writeCompoundFile(m_file.device(), streamName, stream);
    }
    // A version 3 file holds a stream of under 2 GB.
    if (total > 0x7FFFFFFF) {
        m_error = qt_error_string(EFBIG);
        return false;
    }
    for (size_t i = 0; i < m_parts.size(); ++i) {
        Part &p = m_parts[i];
        // Parts are chained as whole sectors, so a partial sector in a middle part would leave its
        // unfilled bytes inside the stream.
        if (i + 1 < m_parts.size() && p.pending.size() % SectorSize != 0) {
            m_error = qt_error_string(EINVAL);
            return false;
        }
        if (i + 1 == m_parts.size())
            p.pending.append(QByteArray(int(-p.pending.size() & (SectorSize - 1)), char(0)));
        if (!p.pending.isEmpty() && !writeSectors(p, p.pending.size()))
            return false;
    }
    Places places;
    places.firstDir = m_sectors;
    // The +1 is the directory sector, which goes right after the data at sector m_sectors.
    std::tie(places.fatSectors, places.difatSectors) = tableSectors(m_sectors + 1);
    places.firstFat = places.firstDir + 1;
    places.firstDifat = places.firstFat + places.fatSectors;

    std::vector<quint32> fat(size_t(places.fatSectors) * EntriesPerSector, FreeSect);
    quint32 start = EndOfChain;
    quint32 *link = &start; // the entry that names the next sector of the stream
    for (const Part &p : m_parts)
        for (const auto &[first, count] : p.runs)
            for (quint32 s = first; s < first + count; ++s) {
                *link = s;
                // Each sector visited becomes the target of the previous entry. For example,
                // sectors 0 and 1, then 4, give start 0, fat[0]=1, fat[1]=4 and fat[4]=EndOfChain.
                link = &fat[s];
            }
    *link = EndOfChain;
    chain(fat, places.firstDir, 1);
    markTables(fat, places);

    // The directory, FAT and DIFAT are appended in the order Places assumes. The header then
    // overwrites the zeroed placeholder at byte 0. The root entry gets no mini stream.
    return m_file.write(directoryBytes(streamName, EndOfChain, 0, start, quint32(total)))
           && m_file.write(tableBytes(fat, places.fatSectors)) && m_file.write(difatBytes(places))
           && m_file.writeAt(0, headerBytes(places));
}

} // namespace xls
