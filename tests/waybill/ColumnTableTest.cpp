// The waybill's column table against what it must agree with: the columns
// of tb_ddb and tb_fhzb in a fresh database's schema, the sender book's
// columns, the field names of the shipped courier templates, and the
// statements made from it run on that schema.
#include "support/ScratchDatabase.h"

#include "db/Query.h"
#include "waybill/Columns.h"
#include "waybill/Staging.h"
#include "waybill/Statements.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace waybill;

namespace {

QString sourceFile(const QString &path) { return QStringLiteral(TESMARK_SOURCE_DIR "/") + path; }

QString readText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// A database with the program's schema and nothing in it.
struct FreshSchema : testsupport::ScratchDatabase {
    FreshSchema() : ScratchDatabase(readText(sourceFile(QStringLiteral("data/schema.sql")))) {}

    // The table's columns in the schema's order, iid aside.
    QStringList columnsOf(const char *table)
    {
        db::Query q(&conn);
        q.sql().add(QStringLiteral("select * from ") + QLatin1String(table));
        q.open();
        QStringList names;
        for (int c = 0; c < q.fieldCount(); ++c)
            if (q.fieldName(c) != QLatin1String("iid"))
                names << q.fieldName(c);
        return names;
    }
};

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The [name] references of a template's text objects.
QStringList templateFields(const QString &path)
{
    const QJsonObject doc = QJsonDocument::fromJson(readText(path).toUtf8()).object();
    static const QRegularExpression ref(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    QStringList names;
    for (const QJsonValue &ob : doc.value(QStringLiteral("objects")).toArray()) {
        QString text = ob.toObject().value(QStringLiteral("text")).toString();
        text.replace(QStringLiteral("[["), QStringLiteral("  "));
        for (const QRegularExpressionMatch &m : ref.globalMatch(text))
            names << m.captured(1).toLower();
    }
    return names;
}

} // namespace

TEST(ColumnTable, NamesEveryColumnOfTheWaybillAndStagingTablesOnce)
{
    FreshSchema db;
    const QStringList waybill = waybillColumnNames();
    EXPECT_EQ(QSet<QString>(waybill.begin(), waybill.end()).size(), waybill.size());
    EXPECT_EQ(sorted(waybill), sorted(db.columnsOf("tb_ddb")));
    // The staging table holds the staged columns in the staging order.
    EXPECT_EQ(fieldSetColumns(FieldSet::PostcodeFieldSet), db.columnsOf("tb_fhzb"));

    const QStringList senderBook = db.columnsOf("tb_fhrxxb");
    for (const Column *c : allStagedColumns()) {
        SCOPED_TRACE(c->staged.column);
        ASSERT_TRUE(c->staged.from);
        const QString from = QLatin1String(c->staged.from);
        EXPECT_TRUE(c->staged.source == Source::SenderText ? senderBook.contains(from)
                                                           : waybill.contains(from));
        // A column of tb_ddb staged under its own name reads itself.
        if (c->name && c->staged.source != Source::SenderText) {
            EXPECT_EQ(from, QLatin1String(c->name));
        }
    }
}

TEST(ColumnTable, EachSetTakesTheStagedColumnsUpToItsLast)
{
    EXPECT_EQ(fieldSetColumns(FieldSet::BasicFieldSet).size(), 27);
    EXPECT_EQ(fieldSetColumns(FieldSet::SenderCityFieldSet).size(), 29);
    EXPECT_EQ(fieldSetColumns(FieldSet::PostcodeFieldSet).size(), 31);
    // The sets never interleave in the staging order: a template of a
    // smaller set reads the first columns of a batch's rows.
    const std::vector<const Column *> staged = allStagedColumns();
    for (size_t i = 1; i < staged.size(); ++i)
        EXPECT_LE(staged[i - 1]->staged.set, staged[i]->staged.set) << staged[i]->staged.column;
}

TEST(ColumnTable, TemplatesNameOnlyStagedColumns)
{
    QStringList staged;
    for (const QString &c : fieldSetColumns(FieldSet::PostcodeFieldSet))
        staged << c.toLower();
    const QDir dir(sourceFile(QStringLiteral("data/report")));
    const QStringList files = dir.entryList({QStringLiteral("*.rmf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        const QStringList fields = templateFields(dir.filePath(file));
        EXPECT_FALSE(fields.isEmpty()) << file.toStdString();
        for (const QString &name : fields)
            EXPECT_TRUE(staged.contains(name)) << file.toStdString() << ": " << name.toStdString();
    }
}

// Save-new's insert, save-modify's update and the staging of every set
// run on the schema, and what they write reads back into the fields.
TEST(ColumnTable, StatementsRunOnTheFreshSchema)
{
    FreshSchema db;
    db::Query q(&db.conn), row(&db.conn);
    WaybillFields f;
    f.sender = QStringLiteral("李娜");
    f.recipient = QStringLiteral("张伟");
    f.recipientProvince = QStringLiteral("广东省");
    f.recipientStreet = QStringLiteral("科技园");
    f.waybillNo = QStringLiteral(" 368012345678 ");
    f.orderNo = QStringLiteral("20240518001");
    f.quantity = QStringLiteral("2");
    f.contents = QStringLiteral("服装");
    f.recipientPostcode = QStringLiteral("518057");

    EXPECT_EQ(nextSerial(q), 1);
    insertWaybill(q, f, nextSerial(q));
    EXPECT_EQ(nextSerial(q), 2);
    const auto readRow = [&] {
        setSql(row, {QStringLiteral("select * from tb_ddb")});
        row.open();
        EXPECT_EQ(row.recordCount(), 1);
    };
    readRow();
    const qint64 iid = row.fieldByName(QStringLiteral("iid")).asInteger();
    EXPECT_EQ(row.fieldByName(QStringLiteral("kddh")).asString(), QStringLiteral("368012345678"));
    EXPECT_EQ(row.fieldByName(QStringLiteral("sfrdz")).asString(), f.recipientAddress());
    EXPECT_EQ(row.fieldByName(QStringLiteral("sffk")).asString(), QStringLiteral("否"));
    for (const auto &[column, field] : loadedColumns()) {
        if (field != &WaybillFields::waybillNo && field != &WaybillFields::date) {
            EXPECT_EQ(row.fieldByName(QLatin1String(column)).asString(), f.*field) << column;
        }
    }

    f.recipient = QStringLiteral("王芳");
    EXPECT_TRUE(updateWaybill(q, f, iid, QDateTime(QDate(2024, 5, 18), QTime(8, 0))));
    EXPECT_FALSE(updateWaybill(q, f, iid + 1, QDateTime::currentDateTime()));
    readRow();
    EXPECT_EQ(row.fieldByName(QStringLiteral("tbyhm")).asString(), f.recipient);
    EXPECT_EQ(row.fieldByName(QStringLiteral("kddh")).asString(), f.waybillNo);
    row.close();

    for (FieldSet set :
         {FieldSet::BasicFieldSet, FieldSet::SenderCityFieldSet, FieldSet::PostcodeFieldSet}) {
        for (PrintJob job : {PrintJob::Single, PrintJob::Batch}) {
            emptyStaging(q);
            Stager stager(q, set, job);
            stager.stage(iid);
            stager.finish();
            setSql(row, {QStringLiteral("select * from tb_fhzb")});
            row.open();
            ASSERT_EQ(row.recordCount(), 1);
            EXPECT_EQ(row.fieldByName(QStringLiteral("zsl")).asString(), QStringLiteral("2"));
            EXPECT_EQ(row.fieldByName(QStringLiteral("ddh")).asString(),
                      job == PrintJob::Batch ? f.orderNo : QString());
            row.close();
        }
    }
}
