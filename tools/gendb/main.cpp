// gendb: makes a program database with realistic waybills and address books
// for the benchmarks (and for trying the program at size).
//
//   gendb --out FILE [--waybills N] [--senders N] [--recipients N]
//         [--days N] [--today yyyy-MM-dd] [--seed N]
//         [--mkdb PROGRAM] [--schema FILE] [--regions DIR]
//
// The same options and seed give the same rows. The database key is the
// program's default.
#include "GenDb.h"

#include "core/AppError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString &msg)
{
    std::fprintf(stderr, "gendb: %s\n", qPrintable(msg));
    return 1;
}

bool toInt(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && v >= 0)
        *out = v;
    return ok && v >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    gendb::Options opt;
    opt.mkdb = QStringLiteral(GENDB_MKDB);
    opt.schema = QStringLiteral(GENDB_SOURCE_DIR "/data/schema.sql");
    opt.regions = QStringLiteral(GENDB_SOURCE_DIR "/data");
    const QString usage = QStringLiteral(
        "usage: gendb --out FILE [--waybills N] [--senders N] [--recipients N] [--days N]\n"
        "             [--today yyyy-MM-dd] [--seed N] [--mkdb PROGRAM] [--schema FILE] "
        "[--regions DIR]");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &k = args.at(i);
        if (i + 1 >= args.size())
            return fail(QStringLiteral("missing value of ") + k + QLatin1Char('\n') + usage);
        const QString &v = args.at(++i);
        bool ok = true;
        if (k == QLatin1String("--out"))
            opt.out = v;
        else if (k == QLatin1String("--mkdb"))
            opt.mkdb = v;
        else if (k == QLatin1String("--schema"))
            opt.schema = v;
        else if (k == QLatin1String("--regions"))
            opt.regions = v;
        else if (k == QLatin1String("--waybills"))
            ok = toInt(v, &opt.waybills);
        else if (k == QLatin1String("--senders"))
            ok = toInt(v, &opt.senders);
        else if (k == QLatin1String("--recipients"))
            ok = toInt(v, &opt.recipients);
        else if (k == QLatin1String("--days"))
            ok = toInt(v, &opt.days) && opt.days > 0;
        else if (k == QLatin1String("--today"))
            ok = (opt.today = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"))).isValid();
        else if (k == QLatin1String("--seed"))
            opt.seed = v.toULongLong(&ok);
        else
            return fail(QStringLiteral("unknown option ") + k + QLatin1Char('\n') + usage);
        if (!ok)
            return fail(QStringLiteral("bad value of %1: %2").arg(k, v));
    }
    if (opt.out.isEmpty())
        return fail(usage);
    try {
        const gendb::Summary s = gendb::generate(opt);
        std::printf("gendb: %s made: %d waybills (%d printed), %d senders, %d recipients, "
                    "%.1f MB in %.1f s\n",
                    qPrintable(opt.out), s.waybills, s.printed, s.senders, s.recipients,
                    double(s.fileBytes) / 1e6, s.seconds);
    } catch (const std::exception &e) {
        return fail(core::errorText(e));
    }
    return 0;
}
