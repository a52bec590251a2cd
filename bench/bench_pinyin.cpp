// PinyinInitials over the whole region list (data/regions.tsv), in
// characters per second, beside a plain byte copy of the same GBK text.
#include "core/Gbk.h"
#include "waybill/HzSpell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Built once per process and shared by all three benchmarks; characters counts QString length in
// UTF-16 units, and bytes counts the GBK encoding's length.
struct Corpus {
    QStringList names;
    std::vector<QByteArray> gbk;
    int64_t characters = 0;
    int64_t bytes = 0;
};

// Takes the build-time definition when given, else the parent of the directory that holds this
// source file.
QString sourceDir()
{
#ifdef TESMARK_SOURCE_DIR
    return QString::fromUtf8(TESMARK_SOURCE_DIR);
#else
    QDir dir = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
    dir.cdUp();
    return dir.absolutePath();
#endif
}

const Corpus &corpus()
{
    // A function-local static, so the file is read and converted only on the first call.
    static const Corpus c = [] {
        Corpus out;
        QFile f(sourceDir() + QStringLiteral("/data/regions.tsv"));
        // An unreadable file leaves the corpus empty, which ready() then turns into a skipped
        // benchmark.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Starts at 1 to pass over the header line; each name is the first tab-separated field,
        // and blank lines, such as the one after a final newline, are dropped.
        for (int i = 1; i < lines.size(); ++i) {
            const QString name = lines[i].section(QLatin1Char('\t'), 0, 0);
            if (name.isEmpty())
                continue;
            out.names << name;
            out.gbk.push_back(core::toGbk(name));
            out.characters += name.size();
            out.bytes += out.gbk.back().size();
        }
        return out;
    }();
    return c;
}

bool ready(benchmark::State &state, const Corpus &c)
{
    if (c.gbk.empty()) {
        state.SkipWithError("data/regions.tsv not found");
        return false;
    }
    return true;
}

void BM_PinyinInitials(benchmark::State &state)
{
    const Corpus &c = corpus();
    if (!ready(state, c))
        return;
    // Each iteration converts the whole corpus once, so the rates below multiply the iteration
    // count by the corpus totals.
    for (auto _ : state) {
        for (const QByteArray &name : c.gbk) {
            QByteArray initials = hzspell::PinyinInitials(name);
            benchmark::DoNotOptimize(initials.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * c.characters);
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.counters["names"] = double(c.gbk.size());
}
BENCHMARK(BM_PinyinInitials);

// The same text, copied byte by byte into a new string per name.
void BM_ByteCopy(benchmark::State &state)
{
    const Corpus &c = corpus();
    if (!ready(state, c))
        return;
    for (auto _ : state) {
        for (const QByteArray &name : c.gbk) {
            QByteArray copy;
            copy.resize(name.size());
            std::memcpy(copy.data(), name.constData(), size_t(name.size()));
            benchmark::DoNotOptimize(copy.data());
            // Keeps the memcpy from being dropped as a dead store.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * c.characters);
    state.SetBytesProcessed(state.iterations() * c.bytes);
}
BENCHMARK(BM_ByteCopy);

// The QString wrapper: GBK conversion through iconv included.
void BM_PinyinInitialsFromQString(benchmark::State &state)
{
    const Corpus &c = corpus();
    if (!ready(state, c))
        return;
    for (auto _ : state) {
        for (const QString &name : c.names) {
            QString initials = hzspell::PinyinInitials(name);
            benchmark::DoNotOptimize(initials.data());
        }
    }
    // No byte rate here, since the input is QString rather than the GBK bytes.
    state.SetItemsProcessed(state.iterations() * c.characters);
}
BENCHMARK(BM_PinyinInitialsFromQString);

} // namespace

BENCHMARK_MAIN();
