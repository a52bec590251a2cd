/*
 * Resolves the program's folder and file name and derives the ini path and database path from
 * them. Tests can override both values; the overrides are held in function-local statics, and
 * setting one to empty restores the real value. The database key and the default operator password
 * are read from the ini file on every call, with built-in values when the ini lacks them.
 */
#include "core/AppConfig.h"

#include "core/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace core {

namespace {
// Function-local statics are created on first use; an empty value means no override.
QString &dirOverride()
{
    static QString d;
    return d;
}
QString &nameOverride()
{
    static QString n;
    return n;
}
// The trailing '/' lets callers append file names directly, as databasePath does.
QString withSlash(QString d)
{
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}
} // namespace

QString programDir()
{
    if (!dirOverride().isEmpty())
        return dirOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramDir(const QString &dir)
{
    // Any non-empty override is stored with its trailing '/', like the real folder.
    dirOverride() = dir.isEmpty() ? QString() : withSlash(dir);
}

QString programFileName()
{
    if (!nameOverride().isEmpty())
        return nameOverride();
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void setProgramFileName(const QString &name) { nameOverride() = name; }

// With no '/' in the path, lastIndexOf gives -1, so the folder is empty and the whole text is the
// name. For example, "/opt/x/prog.EXE" gives "/opt/x/prog.ini".
QString iniPathFor(const QString &programFilePath)
{
    const qsizetype slash = programFilePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = programFilePath.left(slash + 1);
    QString name = programFilePath.mid(slash + 1);
    // Only a Windows program file carries ".exe"; ours has no extension.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return folder + name + QStringLiteral(".ini");
}

QString iniPath() { return iniPathFor(programDir() + programFileName()); }

QString databasePath() { return programDir() + QStringLiteral("dat/dzxcb.mdb"); }

QByteArray defaultDatabaseKey() { return QByteArrayLiteral("hqbrumlowdax"); }

// The ini file is read afresh on each call, and the text is turned into UTF-8 bytes.
QByteArray databaseKey()
{
    const ProfileFile ini(iniPath());
    return ini
        .readString(QStringLiteral("Database"), QStringLiteral("Password"),
                    QString::fromLatin1(defaultDatabaseKey()))
        .toUtf8();
}

QString defaultOperatorPassword()
{
    const ProfileFile ini(iniPath());
    return ini.readString(QStringLiteral("Database"), QStringLiteral("DefaultOperatorPassword"),
                          QStringLiteral("123456"));
}

} // namespace core
