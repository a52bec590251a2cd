#pragma once
// An ini file with the rules of Windows profile files: section and key
// names match without regard to case, values are trimmed and unquoted and
// at most 2047 bytes, writing replaces a value in place and keeps every
// other line. The text is GBK; LF or CRLF line ends are kept.
#include <QByteArray>
#include <QList>
#include <QString>

namespace core {

class ProfileFile {
public:
    explicit ProfileFile(QString path);

    // Reads the file again (a missing file reads as empty).
    void load();

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Changes the value in memory; save() writes it.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Writes the file; throws ui::AppError("Unable to write to <path>").
    void save();

    QString path() const { return m_path; }

private:
    int findSection(const QString &section) const;     // index of its header line or -1
    int sectionEnd(int header) const;                   // index after its last line
    int findKey(int header, const QString &key) const;  // line index or -1

    QString m_path;
    QList<QByteArray> m_lines; // GBK, without line ends
    QByteArray m_eol = "\n";
};

} // namespace core
