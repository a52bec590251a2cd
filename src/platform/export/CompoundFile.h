#pragma once
// OLE2 compound file (version 3, 512-byte sectors) with one stream in its
// root storage: the container of an Excel 97 workbook.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace xls {

// Writes the whole file to device. A stream under 4096 bytes goes into the
// mini stream, as readers expect. False when the device refuses a write.
bool writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream);

} // namespace xls
