#pragma once
// OLE2 compound file (version 3, 512-byte sectors) with one stream in its
// root storage: the container of an Excel 97 workbook.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QIODevice;

namespace core {
class SafeFile;
}

namespace xls {

// Writes the whole file to device. A stream under 4096 bytes goes into the
// mini stream, as readers expect. False when the device refuses a write.
bool writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream);

// The same file, its one stream written as it comes, in parts: the stream
// is the parts one after another, and each part goes to the disk in runs
// of whole sectors as it fills (the sector table chains them in the
// stream's order), so that a big stream is never held whole. Every part
// but the last must end on a sector boundary. A stream that never filled a
// run is written at the end by writeCompoundFile.
class CompoundFileWriter {
public:
    static constexpr int SectorSize = 512;

    // file: open, empty; its commit is the caller's, after finish().
    CompoundFileWriter(core::SafeFile &file, int parts);

    // The bytes of a part not on the disk yet: append to them, change them.
    QByteArray &pending(int part) { return m_parts[size_t(part)].pending; }
    // Where pending(part) starts in the part.
    qint64 pendingStart(int part) const { return m_parts[size_t(part)].flushed; }
    qint64 size(int part) const;
    // Puts the whole sectors of a part's pending bytes on the disk once
    // they make a run.
    bool flushFull(int part);
    // Overwrites bytes of a part, on the disk or pending.
    bool patch(int part, qint64 at, QByteArrayView bytes);
    // Whether runs have gone to the disk.
    bool streaming() const { return m_streaming; }

    // The rest of the stream, the directory and the sector tables. False
    // when a write failed (the file's error says why) or the format cannot
    // hold the stream (error() says why).
    bool finish(const QString &streamName);
    QString error() const { return m_error; }

private:
    struct Part {
        QByteArray pending;
        qint64 flushed = 0;                            // bytes on the disk
        std::vector<std::pair<quint32, quint32>> runs; // first sector, sectors
    };
    bool writeSectors(Part &part, qsizetype bytes);

    core::SafeFile &m_file;
    std::vector<Part> m_parts;
    bool m_streaming = false;
    quint32 m_sectors = 0; // sectors after the header
    QString m_error;
};

} // namespace xls
