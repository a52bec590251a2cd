// mkdb: makes the program's database file from the schema and the shipped
// rows (regions, the default operator, the two one-row tables).
//
//   mkdb --schema data/schema.sql --regions data --out program/dat/dzxcb.mdb
//        [--ini program/tesmark.ini] [--password-stdin]
//
// The database key comes from the ini file's [Database] Password when given,
// else from the program's default. The default operator's password is the
// first line of standard input with --password-stdin, else the ini file's
// [Database] DefaultOperatorPassword, else the program's default; it is
// never taken from the command line, where other users can read it.
// The file is made readable by its owner only.
#include "core/AppConfig.h"
#include "core/Password.h"
#include "core/ProfileFile.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>

namespace {

int fail(const QString &msg)
{
    std::fprintf(stderr, "mkdb: %s\n", qPrintable(msg));
    return 1;
}

// Region rows: tab-separated UTF-8 "tbyhm\ttbyhmpy\tbz" with a header line.
int loadRegions(db::Connection &conn, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw db::DbError(QStringLiteral("cannot read ") + file);
    db::Query q(&conn);
    q.sql().add(
        QStringLiteral("insert into tb_csmcb(tbyhm,tbyhmpy,bz) values(:tbyhm,:tbyhmpy,:bz)"));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    int n = 0;
    bool header = true;
    conn.execScript(QStringLiteral("BEGIN"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (header) {
            header = false;
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() < 3)
            throw db::DbError(QStringLiteral("bad region line: ") + line);
        q.paramByName(QStringLiteral("tbyhm")) = parts.at(0);
        q.paramByName(QStringLiteral("tbyhmpy")) = parts.at(1);
        q.paramByName(QStringLiteral("bz")) = parts.at(2);
        q.execSQL();
        ++n;
    }
    conn.execScript(QStringLiteral("COMMIT"));
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything made here (the database, its journal, its folder) is the
    // owner's alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QString schema, regions, out, ini;
    bool passwordFromStdin = false;
    const QString usage =
        QStringLiteral("usage: mkdb --schema FILE --out FILE [--regions DIR|FILE] "
                       "[--ini FILE] [--password-stdin]");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &k = args.at(i);
        if (k == QLatin1String("--password-stdin")) {
            passwordFromStdin = true;
            continue;
        }
        QString *target = k == QLatin1String("--schema")    ? &schema
                          : k == QLatin1String("--regions") ? &regions
                          : k == QLatin1String("--out")     ? &out
                          : k == QLatin1String("--ini")     ? &ini
                                                            : nullptr;
        if (!target)
            return fail(QStringLiteral("unknown option ") + k + QLatin1Char('\n') + usage);
        if (i + 1 >= args.size())
            return fail(QStringLiteral("missing value of ") + k);
        *target = args.at(++i);
    }
    if (schema.isEmpty() || out.isEmpty())
        return fail(usage);

    QByteArray key = core::defaultDatabaseKey();
    QString operatorPassword;
    if (!ini.isEmpty()) {
        const core::ProfileFile settings(ini);
        key = settings
                  .readString(QStringLiteral("Database"), QStringLiteral("Password"),
                              QString::fromLatin1(key))
                  .toUtf8();
        operatorPassword = settings.readString(
            QStringLiteral("Database"), QStringLiteral("DefaultOperatorPassword"), QString());
    }
    if (passwordFromStdin) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        operatorPassword = QString::fromStdString(line);
        if (operatorPassword.isEmpty())
            return fail(QStringLiteral("no password on standard input"));
    }
    if (operatorPassword.isEmpty())
        operatorPassword = QStringLiteral("123456");

    QFile sf(schema);
    if (!sf.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + schema);
    const QString schemaText = QString::fromUtf8(sf.readAll());

    QString regionFile = regions;
    if (!regions.isEmpty() && QFileInfo(regions).isDir())
        regionFile = QDir(regions).filePath(QStringLiteral("regions.tsv"));

    try {
        QDir().mkpath(QFileInfo(out).absolutePath());
        QFile::remove(out);
        db::Connection::createFile(out, key);
        db::Connection conn;
        conn.setDatabase(out, key);
        conn.open();
        conn.execScript(schemaText);

        db::Query q(&conn);
        q.sql().add(QStringLiteral("insert into tb_rqb(rq) values(:rq)"));
        q.paramByName(QStringLiteral("rq")) = QDate::currentDate();
        q.execSQL();
        q.sql().clear();
        q.sql().add(QStringLiteral("insert into tb_qsxhb(qsxh) values(0)"));
        q.execSQL();
        q.sql().clear();
        q.sql().add(QStringLiteral("insert into userb(yhbh,yhxm,mm) values(:yhbh,:yhxm,:mm)"));
        q.paramByName(QStringLiteral("yhbh")) = QStringLiteral("001");
        q.paramByName(QStringLiteral("yhxm")) = QStringLiteral("系统管理员");
        q.paramByName(QStringLiteral("mm")) = core::hashPassword(operatorPassword);
        q.execSQL();

        int n = 0;
        if (!regionFile.isEmpty() && QFileInfo::exists(regionFile))
            n = loadRegions(conn, regionFile);
        conn.close();
        std::printf("mkdb: %s made, %d region rows\n", qPrintable(out), n);
    } catch (const std::exception &e) {
        QFile::remove(out);
        return fail(core::errorText(e));
    }
    return 0;
}
