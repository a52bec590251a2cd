// A batch print of 1,000 ticked waybills up to the prepared preview, and
// the marking of 1,000 staged rows, each beside the same statements run
// bare through sqlite3 in the same run.
#include "BenchSupport.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestApp.h"

#include "app/dbware.h"
#include "print/CourierTable.h"
#include "print/PrintCommands.h"
#include "print/Staging.h"

#include <QDate>
#include <QDialog>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kWaybills = 1000;
const print::CourierProfile &kCourier = print::courierTable()[13];

struct Setup {
    testsupport::RunningProgram run;
    testsupport::DialogAnswers answers;

    Setup()
    {
        app::Tdbhouse *d = app::dbhouse();
        benchsupport::fillWaybills(d->adoacccon, {kWaybills, 20, 50, true});
        db::Query &q = d->qins;
        app::setSql(q, {"insert into tb_fhrxxb(tbyhm,jjr,jjrdz,sjhm,dh,dwmc,jbr,csmc,bzsm,yzbm) "
                        "values(:s,:s,'上海市浦东新区','13900000000','021-1234567','本店','张三',"
                        "'上海市','','200000')"});
        for (int i = 0; i < 50; ++i) {
            q.paramByName("s") = QStringLiteral("寄件人%1").arg(i);
            q.execSQL();
        }
        db::Query &list = d->qalldd;
        app::setSql(list, {"select * from tb_ddb where sjcjrq>= :rq0 ", " order by iid "});
        list.paramByName("rq0") = QDate(2000, 1, 1);
        list.open();
        // The preview closes as soon as its pages are prepared.
        answers.handlers["ReportPreview"] = [](QDialog *) { return int(QDialog::Rejected); };
    }
};

Setup &setup()
{
    // Left to the end of the process: it outlives the application object.
    static Setup *s = new Setup;
    return *s;
}

void perWaybill(benchmark::State &state)
{
    state.counters["per_waybill"] =
        benchmark::Counter(double(state.iterations() * kWaybills),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr);
    return st;
}

// Every row of a statement, every column read.
int stepAll(sqlite3_stmt *st)
{
    int rows = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

void bindText(sqlite3_stmt *st, const char *name, const unsigned char *v)
{
    const char *text = v ? reinterpret_cast<const char *>(v) : "";
    sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, name), text, -1, SQLITE_TRANSIENT);
}

void BatchPrintToPreview(benchmark::State &state)
{
    setup();
    for (auto _ : state)
        print::PrintSelectedWaybills(kCourier);
    perWaybill(state);
}

// Emptying, then per waybill the sender look-up and the insert of the
// 31 columns, then the staged rows and the list read back.
void BareBatchStatements(benchmark::State &state)
{
    setup();
    sqlite3 *db = app::dbhouse()->adoacccon.handle();
    const QString insert = print::insertLines(print::FieldSet::PostcodeFieldSet).join(QString());
    const QStringList staged = print::fieldSetColumns(print::FieldSet::PostcodeFieldSet);
    for (auto _ : state) {
        sqlite3_exec(db, "delete from tb_fhzb ", nullptr, nullptr, nullptr);
        sqlite3_stmt *list =
            prepare(db, "select * from tb_ddb where sjcjrq>= '2000-01-01 00:00:00'  order by iid ");
        auto col = [list](const char *name) {
            for (int c = 0; c < sqlite3_column_count(list); ++c)
                if (qstrcmp(sqlite3_column_name(list, c), name) == 0)
                    return c;
            return -1;
        };
        while (sqlite3_step(list) == SQLITE_ROW) {
            if (!sqlite3_column_int(list, col("sfxz")))
                continue;
            sqlite3_stmt *sender = prepare(db, "select * from tb_fhrxxb where tbyhm= :tbyhm  ");
            bindText(sender, ":tbyhm", sqlite3_column_text(list, col("mcdp")));
            const bool found = sqlite3_step(sender) == SQLITE_ROW;
            auto from = [&](const char *name) -> const unsigned char * {
                if (!found)
                    return nullptr;
                for (int c = 0; c < sqlite3_column_count(sender); ++c)
                    if (qstrcmp(sqlite3_column_name(sender, c), name) == 0)
                        return sqlite3_column_text(sender, c);
                return nullptr;
            };
            sqlite3_stmt *ins = prepare(db, insert);
            for (const char *c : {"tbyhm", "sjcjrq", "kddh", "kdmc", "sfrdz", "sfsf", "sfsq",
                                  "sfdq", "sfrxm", "sjh", "dhhm", "hbxh", "fhnr", "xjjs", "xyjs",
                                  "strkdfy", "sfrdwmc", "weight", "yzbm", "ddh"})
                bindText(ins, QByteArray(":").append(c).constData(),
                         sqlite3_column_text(list, col(c)));
            bindText(ins, ":zsl", sqlite3_column_text(list, col("gmsl")));
            bindText(ins, ":fhrq", sqlite3_column_text(list, col("sjcjrq")));
            const std::pair<const char *, const char *> senderCols[] = {
                {":fhrxm", "jjr"}, {":fhrdz", "jjrdz"}, {":fhrsjhm", "sjhm"}, {":fhrdhhm", "dh"},
                {":fhrdw", "dwmc"}, {":fhjbr", "jbr"}, {":fhrsq", "csmc"}, {":brqm", "bzsm"},
                {":fhryzbm", "yzbm"}};
            for (const auto &[param, column] : senderCols)
                bindText(ins, param, from(column));
            sqlite3_step(ins);
            sqlite3_finalize(ins);
            sqlite3_finalize(sender);
        }
        sqlite3_finalize(list);
        benchmark::DoNotOptimize(stepAll(prepare(db, "select * from tb_fhzb order by iid ")));
        benchmark::DoNotOptimize(stepAll(prepare(db, "select * from tb_ddb where sjcjrq>= "
                                                     "'2000-01-01 00:00:00'  order by iid ")));
    }
    state.counters["columns"] = staged.size();
    perWaybill(state);
}

// The staged rows of one batch print, opened as the preview leaves them.
void stageOnce()
{
    static bool staged = false;
    if (staged)
        return;
    print::PrintSelectedWaybills(kCourier);
    staged = true;
}

void MarkStagedRows(benchmark::State &state)
{
    setup();
    stageOnce();
    app::dbhouse()->qkdst.reopen();
    if (app::dbhouse()->qkdst.recordCount() != kWaybills)
        state.SkipWithError("not staged");
    for (auto _ : state)
        print::MarkWaybillsPrinted();
    perWaybill(state);
}

// One update per staged serial, then the list read back.
void BareMarking(benchmark::State &state)
{
    setup();
    stageOnce();
    sqlite3 *db = app::dbhouse()->adoacccon.handle();
    for (auto _ : state) {
        sqlite3_stmt *staged = prepare(db, "select * from tb_fhzb order by iid ");
        const int hbxh = [staged] {
            for (int c = 0; c < sqlite3_column_count(staged); ++c)
                if (qstrcmp(sqlite3_column_name(staged, c), "hbxh") == 0)
                    return c;
            return -1;
        }();
        while (sqlite3_step(staged) == SQLITE_ROW) {
            sqlite3_stmt *up =
                prepare(db, "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh= :hbxh ");
            sqlite3_bind_text(up, 1, "中通速递", -1, SQLITE_STATIC);
            sqlite3_bind_int(up, 2, 1);
            sqlite3_bind_int64(up, 3, sqlite3_column_int64(staged, hbxh));
            sqlite3_step(up);
            sqlite3_finalize(up);
        }
        sqlite3_finalize(staged);
        benchmark::DoNotOptimize(stepAll(prepare(db, "select * from tb_ddb where sjcjrq>= "
                                                     "'2000-01-01 00:00:00'  order by iid ")));
    }
    perWaybill(state);
}

} // namespace

BENCHMARK(BatchPrintToPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareBatchStatements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MarkStagedRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareMarking)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchsupport::benchMain(argc, argv); }
