/*
 * Builds and reads back the data the print tests run against. Waybills go into tb_ddb and senders
 * into tb_fhrxxb, either one at a time with predictable "<column>-n" texts (addWaybill) or
 * thousands at a time by recursive SQL (addTickedWaybills). The shared list query qalldd is opened
 * over them, and the staging table tb_fhzb and the marks in tb_ddb are read back as rows keyed by
 * lower-case column name. Menu actions are triggered by object name, the preview dialog is
 * answered by a handler that always rejects it, and print dialogs can be sent to a PDF.
 * expectStaged checks one staged row, column by column, against the texts addWaybill wrote.
 */
#include "PrintFixture.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "print/PrintPart.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "support/TestData.h"

#include <QAction>
#include <QDate>
#include <QDialog>

#include <gtest/gtest.h>

namespace printtest {

namespace {

// Waybill columns the staging reads, filled "<column>-n".
const char *const kWaybillTexts[] = {"tbyhm", "kddh",    "kdmc",    "sfrdz",  "sfsf", "sfsq",
                                     "sfdq",  "sfrxm",   "sjh",     "dhhm",   "fhnr", "xjjs",
                                     "xyjs",  "strkdfy", "sfrdwmc", "weight", "yzbm", "ddh"};
// Sender book columns, filled "s.<column>-n".
const char *const kSenderTexts[] = {"jjr", "jjrdz", "sjhm", "dh",  "dwmc",
                                    "jbr", "csmc",  "bzsm", "yzbm"};

// text("kddh", 7) gives "kddh-7".
QString text(const char *column, int n) { return QStringLiteral("%1-%2").arg(column).arg(n); }

// Column names are lower-cased, so lookups such as r["hbxh"] work whatever case the database
// reports.
QVector<Row> readRows(const QString &sql)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(sql);
    q.open();
    QVector<Row> rows;
    for (int p = 0; p < q.recordCount(); ++p) {
        Row r;
        for (int c = 0; c < q.fieldCount(); ++c)
            r[q.fieldName(c).toLower()] = q.value(p, c);
        rows << r;
    }
    return rows;
}

} // namespace

db::Query &list() { return app::dbhouse()->qalldd; }

void exec(const QString &sql) { testsupport::execSql(sql); }

// Reads the first column of the first row, so the SQL must return at least one row, as a count(*)
// always does.
qint64 count(const QString &sql) { return readRows(sql).first().first().toLongLong(); }

PrintFixture::PrintFixture() = default;

PrintFixture::~PrintFixture() = default;

qint64 PrintFixture::addWaybill(const Waybill &w)
{
    // gmsl is n + 0.5, e.g. 3.5 for waybill 3, which expectStaged wants back as zsl "3.5". mcdp
    // holds the same "sender-n" text as the sender row's tbyhm.
    testsupport::Columns row{{"hbxh", w.n},
                             {"mcdp", text("sender", w.n)},
                             {"gmsl", w.n + 0.5},
                             {"sfxz", w.ticked},
                             {"sjcjrq", w.entered}};
    for (const char *c : kWaybillTexts)
        row.emplace_back(QLatin1String(c), text(c, w.n));
    const qint64 iid = testsupport::addWaybill(row);
    // Without a sender row, expectStaged wants empty strings in every sender column.
    if (w.senderKnown) {
        testsupport::Columns sender{{"tbyhm", text("sender", w.n)}};
        for (const char *c : kSenderTexts)
            sender.emplace_back(QLatin1String(c), "s." + text(c, w.n));
        testsupport::insertRow("tb_fhrxxb", sender);
    }
    waybills << w;
    return iid;
}

// One statement inserts count ticked, unmarked rows entered today at midnight, with an empty kdmc.
// For waybill 42 the phone is '138' plus the last 8 characters of '000000042', i.e. 13800000042,
// and its sender is 42 % 50 = 42.
void PrintFixture::addTickedWaybills(int count)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(
        "insert into tb_ddb(hbxh,tbyhm,sfrxm,sfrdwmc,sfrdz,sfsf,sfsq,sfdq,sjh,dhhm,yzbm,mcdp,kddh,"
        "ddh,fhnr,gmsl,weight,strkdfy,kdmc,sfdy,sfxz,sjcjrq,xjjs,xyjs)"
        " with recursive n(i) as (select 1 union all select i+1 from n where i < :count)"
        " select i, '收件人'||i, '收件人'||i, '某某公司'||(i%97), "
        "'广东省深圳市南山区科技园'||i||'号',"
        " '广东省', '深圳市', '南山区', '138'||substr('0000000'||i,-8), '0755-'||i, '518000',"
        " '寄件人'||(i%50), 'KD'||i, 'DD'||i, '衣服', 1, '1.5', '12', '', 0, 1, :entered, '', ''"
        " from n");
    q.paramByName("count") = count;
    q.paramByName("entered") = QDateTime(QDate::currentDate(), QTime(0, 0));
    q.execSQL();
    // Closed and cleared, so the query can be reused for the sender insert without the first
    // statement's parameters.
    q.close();
    q.sql().clear();
    // Adds senders 0 to 49, one for each value of i % 50 used in mcdp above.
    q.sql().add(
        "insert into tb_fhrxxb(tbyhm,jjr,jjrdz,sjhm,dh,dwmc,jbr,csmc,bzsm,yzbm)"
        " with recursive n(i) as (select 0 union all select i+1 from n where i < 49)"
        " select '寄件人'||i, '寄件人'||i, '上海市浦东新区'||i||'号', '139'||i, '021-'||i, '本店',"
        " '张三', '上海市', '', '200000' from n");
    q.execSQL();
}

void PrintFixture::listAll()
{
    db::Query &q = app::dbhouse()->qalldd;
    app::setSql(q, {"select * from tb_ddb where sjcjrq>= :rq0 ", " order by iid "});
    // A 2000-01-01 lower bound lists every waybill entered since; listNone uses 2999, so nothing
    // is listed.
    q.paramByName("rq0") = QDate(2000, 1, 1);
    q.open();
}

void PrintFixture::listNone()
{
    db::Query &q = app::dbhouse()->qalldd;
    app::setSql(q, {"select * from tb_ddb where sjcjrq>= :rq0 ", " order by iid "});
    q.paramByName("rq0") = QDate(2999, 1, 1);
    q.open();
}

// Returns the list position of serial n, or -1 when the list does not hold it.
int PrintFixture::listPos(int n) const
{
    const db::Query &q = app::dbhouse()->qalldd;
    const int c = q.fieldIndex("hbxh");
    for (int p = 0; p < q.recordCount(); ++p)
        if (q.value(p, c).toInt() == n)
            return p;
    return -1;
}

QVector<Row> PrintFixture::stagedRows() const
{
    return readRows(QStringLiteral("select * from tb_fhzb order by iid"));
}

QMap<int, Marks> PrintFixture::marks() const
{
    QMap<int, Marks> m;
    for (const Row &r : readRows(QStringLiteral("select hbxh, kdmc, sfdy from tb_ddb")))
        m[r["hbxh"].toInt()] = {r["kdmc"].toString(), r["sfdy"].toBool()};
    return m;
}

void PrintFixture::resetMarks()
{
    // Resets kdmc to the "kdmc-n" text addWaybill writes, so rows look as freshly added.
    exec(QStringLiteral("update tb_ddb set sfdy=0, kdmc='kdmc-' || hbxh"));
    // The list shows (and prints) what it read when it was opened.
    if (list().isOpen())
        list().reopen();
}

app::TFormmain *PrintFixture::mainWindow() { return run.program().mainWindow(); }

void PrintFixture::choose(const char *item)
{
    // Found by object name; a failed ASSERT returns from choose only, before trigger.
    QAction *a = mainWindow()->findChild<QAction *>(QLatin1String(item));
    ASSERT_TRUE(a) << item;
    a->trigger();
}

report::Report *PrintFixture::rmkdst() const { return app::Formmain()->printPart()->rmkdst; }

QString PrintFixture::pdfPath(const QString &name)
{
    return run.folder().path("tmp-" + name + ".pdf");
}

// Replaces any earlier handler; returning Rejected closes the preview the same way as closing it
// without printing.
void PrintFixture::onPreview(std::function<void(report::ReportPreview *)> f)
{
    answers.handlers["ReportPreview"] = [f](QDialog *d) {
        f(qobject_cast<report::ReportPreview *>(d));
        return int(QDialog::Rejected);
    };
}

report::PrintDialogHook printToPdf(const QString &pdf, const QString &pages, bool currentPage)
{
    // Sends output to pdf with an empty first target part, sets the page range and current-page
    // choice, and returns true to accept the dialog.
    return [=](report::PrintChoice &c) {
        c.target = {QString(), pdf};
        c.pageRange = pages;
        c.currentPage = currentPage;
        return true;
    };
}

void expectStaged(const Row &staged, const Waybill &w, print::FieldSet set, const QVariant &fhrq,
                  const QString &ddh)
{
    using print::FieldSet;
    const int n = w.n;
    // Sender columns are expected as "s.<column>-n" only when addWaybill wrote a sender row.
    auto sender = [&](const char *c) { return w.senderKnown ? "s." + text(c, n) : QString(""); };
    // Staged column -> expected value, for all 31 columns.
    // clang-format off
    const QList<std::pair<QString, QVariant>> all = {
        {"tbyhm", text("tbyhm", n)},     {"sjcjrq", w.entered},
        {"kddh", text("kddh", n)},       {"kdmc", text("kdmc", n)},
        {"sfrdz", text("sfrdz", n)},     {"sfsf", text("sfsf", n)},
        {"sfsq", text("sfsq", n)},       {"sfdq", text("sfdq", n)},
        {"sfrxm", text("sfrxm", n)},     {"sjh", text("sjh", n)},
        {"dhhm", text("dhhm", n)},       {"hbxh", qint64(n)},
        {"fhrxm", sender("jjr")},        {"fhrdz", sender("jjrdz")},
        {"fhrsjhm", sender("sjhm")},     {"fhrdhhm", sender("dh")},
        {"fhrq", fhrq},                  {"fhrdw", sender("dwmc")},
        {"ddh", ddh},                    {"fhjbr", sender("jbr")},
        {"fhnr", text("fhnr", n)},       {"zsl", QString::number(n + 0.5)},
        {"xjjs", text("xjjs", n)},       {"xyjs", text("xyjs", n)},
        {"strkdfy", text("strkdfy", n)}, {"sfrdwmc", text("sfrdwmc", n)},
        {"weight", text("weight", n)},   {"fhrsq", sender("csmc")},
        {"brqm", sender("bzsm")},        {"yzbm", text("yzbm", n)},
        {"fhryzbm", sender("yzbm")},
    };
    // clang-format on
    const int filled = set == FieldSet::BasicFieldSet        ? 27
                       : set == FieldSet::SenderCityFieldSet ? 29
                                                             : 31;
    // One column of tb_fhzb beyond the listed 31 is not compared.
    ASSERT_EQ(staged.size(), all.size() + 1) << "columns of tb_fhzb";
    // The first filled columns in list order must be set and the rest null: the basic set leaves
    // fhrsq, brqm, yzbm and fhryzbm null, the sender-city set only yzbm and fhryzbm.
    for (int i = 0; i < all.size(); ++i) {
        const QVariant got = staged.value(all[i].first);
        if (i >= filled) {
            EXPECT_TRUE(got.isNull()) << all[i].first.toStdString() << " of waybill " << n;
            continue;
        }
        ASSERT_FALSE(got.isNull()) << all[i].first.toStdString() << " of waybill " << n;
        const QVariant want = all[i].second;
        // Dates are compared as QDateTime, whatever form the column returns; everything else is
        // compared as text, e.g. zsl "3.5".
        const int type = want.metaType().id();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate)
            EXPECT_EQ(got.toDateTime(), want.toDateTime()) << all[i].first.toStdString();
        else
            EXPECT_EQ(got.toString(), want.toString()) << all[i].first.toStdString();
    }
}

} // namespace printtest
