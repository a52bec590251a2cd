#pragma once
// An ini file with the rules of Windows profile files: section and key
// names match without regard to case, values are trimmed and unquoted and
// at most 2047 bytes, writing replaces a value in place and keeps every
// other line. The text is GBK. Every line the program does not change keeps
// its bytes and its own line end (LF, CRLF or none at the end of the file).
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
    // Writes the file safely: a failed write throws
    // core::AppError("Unable to write to <path>") and leaves the old file as it
    // was. A file whose mode has no write bit is read-only for every user,
    // root too. A new file is readable by its owner only; an old one keeps
    // its mode.
    void save();

    QString path() const { return m_path; }

private:
    int findSection(const QString &section) const;     // index of its header line or -1
    int sectionEnd(int header) const;                  // index after its last line
    int findKey(int header, const QString &key) const; // line index or -1
    static QString valueOf(const QByteArray &line);    // the value of a key line

    struct Line {
        QByteArray text; // GBK, without its line end
        QByteArray eol;  // "\n", "\r\n", or empty for a last line without one
    };
    QString m_path;
    QList<Line> m_lines;
    QByteArray m_eol = "\n"; // the file's first line end, for new lines
};

} // namespace core
