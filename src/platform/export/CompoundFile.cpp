#include "export/CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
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
    QByteArray b(int(sectors * SectorSize), char(0xFF));
    for (size_t i = 0; i < entries.size(); ++i)
        put32(b, int(i * 4), entries[i]);
    return b;
}

// Appends a chain of count sectors starting at first.
void chain(std::vector<quint32> &table, quint32 first, quint32 count)
{
    for (quint32 i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : EndOfChain;
}

void dirEntry(QByteArray &dir, int index, const QString &name, quint8 type, quint32 child,
              quint32 start, quint32 size)
{
    const int at = index * int(DirEntrySize);
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(dir, at + i * 2, n.at(i).unicode());
    put16(dir, at + 64, quint16((n.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1; // black: a one-node tree is trivially balanced
    put32(dir, at + 68, NoStream);
    put32(dir, at + 72, NoStream);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

} // namespace

bool writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream)
{
    const quint32 size = quint32(stream.size());
    const bool mini = size < MiniStreamCutoff;
    const quint32 miniSectors = mini ? ceilDiv(size, MiniSectorSize) : 0;
    // In the mini case the data sectors hold the mini stream (the root entry's data).
    const quint32 dataSectors = mini ? ceilDiv(quint64(miniSectors) * MiniSectorSize, SectorSize)
                                     : ceilDiv(size, SectorSize);
    const quint32 miniFatSectors = ceilDiv(quint64(miniSectors) * 4, SectorSize);
    const quint32 dirSectors = 1;

    // The FAT must also map its own sectors and those of the DIFAT.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = dataSectors + miniFatSectors + dirSectors + fatSectors + difatSectors;
        const quint32 needFat = ceilDiv(total, EntriesPerSector);
        const quint32 needDifat =
            needFat > HeaderFatSlots ? ceilDiv(needFat - HeaderFatSlots, EntriesPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstMiniFat = dataSectors;
    const quint32 firstDir = firstMiniFat + miniFatSectors;
    const quint32 firstFat = firstDir + dirSectors;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * EntriesPerSector, FreeSect);
    chain(fat, 0, dataSectors);
    chain(fat, firstMiniFat, miniFatSectors);
    chain(fat, firstDir, dirSectors);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifSect;

    QByteArray header(int(SectorSize), char(0));
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, fatSectors);
    put32(header, 48, firstDir);
    put32(header, 56, MiniStreamCutoff);
    put32(header, 60, miniFatSectors ? firstMiniFat : EndOfChain);
    put32(header, 64, miniFatSectors);
    put32(header, 68, difatSectors ? firstDifat : EndOfChain);
    put32(header, 72, difatSectors);
    for (quint32 i = 0; i < HeaderFatSlots; ++i)
        put32(header, int(76 + i * 4), i < fatSectors ? firstFat + i : FreeSect);

    QByteArray dir(int(dirSectors * SectorSize), char(0));
    for (quint32 i = 0; i < dirSectors * SectorSize / DirEntrySize; ++i) {
        const int at = int(i * DirEntrySize);
        put32(dir, at + 68, NoStream);
        put32(dir, at + 72, NoStream);
        put32(dir, at + 76, NoStream);
    }
    dirEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, miniSectors ? 0 : EndOfChain,
             miniSectors * MiniSectorSize);
    dirEntry(dir, 1, streamName, 2, NoStream, size ? 0 : EndOfChain, size);

    // DIFAT sectors: the FAT sector numbers the header has no room for, 127 a
    // sector, each ending in the number of the next.
    QByteArray difat(int(difatSectors * SectorSize), char(0xFF));
    for (quint32 i = HeaderFatSlots; i < fatSectors; ++i) {
        const quint32 k = i - HeaderFatSlots;
        put32(difat, int((k / 127) * SectorSize + (k % 127) * 4), firstFat + i);
    }
    for (quint32 d = 0; d < difatSectors; ++d)
        put32(difat, int(d * SectorSize + 127 * 4),
              d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);

    std::vector<quint32> miniFat;
    if (miniSectors) {
        miniFat.assign(miniSectors, FreeSect);
        chain(miniFat, 0, miniSectors);
    }

    const qint64 padding = qint64(dataSectors) * SectorSize - size;
    return device.write(header) == header.size() && device.write(stream) == stream.size()
           && device.write(QByteArray(int(padding), char(0))) == padding
           && device.write(tableBytes(miniFat, miniFatSectors))
                  == qint64(miniFatSectors) * SectorSize
           && device.write(dir) == dir.size()
           && device.write(tableBytes(fat, fatSectors)) == qint64(fatSectors) * SectorSize
           && device.write(difat) == difat.size();
}

} // namespace xls
