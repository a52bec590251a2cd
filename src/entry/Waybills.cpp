/*
 * Reads and saves waybills around the shared list qalldd and the waybill module's statements and
 * address books. A new or modified waybill is written together with the upserts of its sender and
 * recipient books in one transaction on adoacccon, which is committed only after every step has
 * run. readListWaybill fills a WaybillFields from the book rows named by the current list row,
 * then lays the row's own columns over them. The remaining functions give the list's columns, look
 * up a shown caption across both grids, and colour printed rows.
 */
#include "entry/Waybills.h"

#include "app/DataModule.h"
#include "entry/QueryPage.h"
#include "grid/DBGridEh.h"
#include "waybill/Statements.h"

#include <QColor>

namespace entry {

namespace {

// Every list helper below reads this one shared query.
db::Query &list() { return app::dbhouse()->qalldd; }

// Sets each field of the table to the text of its column.
template <typename Columns, typename Value>
void readColumns(WaybillFields &f, const Columns &columns, Value value)
{
    for (const auto &[column, field] : columns)
        f.*field = value(QLatin1String(column));
}

// Guards listText and listWaybillId, so they never read a closed or empty list.
bool listHasRows() { return list().isOpen() && !list().isEmpty(); }

} // namespace

QVariantHash newGridWaybillValues()
{
    // The fixed insert values are taken with today's date, so a grid-added waybill carries the
    // same date as one saved new today.
    QVariantHash v = waybill::fixedInsertValues(QDate::currentDate());
    // An empty quantity counts one, as save-new stores it.
    v.insert(QStringLiteral("gmsl"), 1.0);
    v.insert(QStringLiteral("hbxh"), app::NextWaybillSerial());
    return v;
}

void deleteWaybill(qint64 iid) { waybill::deleteWaybill(app::dbhouse()->qdel, iid); }

void UpsertAddressBook(AddressBook book, const WaybillFields &f)
{
    app::Tdbhouse *d = app::dbhouse();
    waybill::upsertAddressBook(d->qcx, d->qins, book, f);
}

namespace {

// A book is upserted only when its name is non-empty, so a waybill without a sender adds no sender
// row.
void upsertBothBooks(const WaybillFields &f)
{
    if (!f.sender.isEmpty())
        UpsertAddressBook(AddressBook::Sender, f);
    if (!f.recipient.isEmpty())
        UpsertAddressBook(AddressBook::Recipient, f);
}

} // namespace

qint64 saveNewWaybill(const WaybillFields &f)
{
    app::Tdbhouse *d = app::dbhouse();
    // The serial is read inside: no other save can take it meanwhile.
    db::Connection::Transaction t(d->adoacccon);
    waybill::insertWaybill(d->qins, f, app::NextWaybillSerial());
    const qint64 added = d->adoacccon.lastInsertId(); // before the books add rows
    upsertBothBooks(f);
    t.commit();
    return added;
}

bool saveModifiedWaybill(const WaybillFields &f, qint64 iid, const QDateTime &entered)
{
    app::Tdbhouse *d = app::dbhouse();
    db::Connection::Transaction t(d->adoacccon);
    // When updateWaybill reports false, the books are not touched and commit is never reached.
    if (!waybill::updateWaybill(d->qup, f, iid, entered))
        return false;
    upsertBothBooks(f);
    t.commit();
    return true;
}

WaybillFields readListWaybill()
{
    db::Query &qy = app::dbhouse()->qy;
    WaybillFields f;
    // A name with no book row yields an empty text for every column, so those fields are blanked
    // rather than left as they were.
    const auto fromBook = [&](AddressBook book, const QString &name, const ColumnFields &more) {
        const auto row = waybill::readBookRow(qy, bookTable(book), name);
        const auto value = [&row](const QString &column) {
            return row ? row->value(column) : QString();
        };
        readColumns(f, bookColumns(book), value);
        readColumns(f, more, value);
    };
    // The sender row is found by the list's mcdp and also gives its jbr as the clerk; the
    // recipient row is found by tbyhm.
    fromBook(AddressBook::Sender, listText("mcdp"), {{"jbr", &WaybillFields::clerk}});
    fromBook(AddressBook::Recipient, listText("tbyhm"), {});
    // The waybill's own columns; its destination, postcode and remark win
    // over the recipient book's.
    readColumns(f, waybill::loadedColumns(), listText);
    return f;
}

void openWaybillList(const QString &phone, const std::optional<QDateTime> &from,
                     const std::optional<QDateTime> &to)
{
    waybill::openList(list(), phone, from, to);
}

// Gives an empty text when the list is closed or has no rows.
QString listText(const QString &field)
{
    return listHasRows() ? list().fieldByName(field).asString() : QString();
}

qint64 listWaybillId()
{
    // Gives 0 when there is no row to read.
    return listHasRows() ? list().fieldByName(QStringLiteral("iid")).asInteger() : 0;
}

QVector<grid::Column> waybillListColumns()
{
    const auto shown = [](const char *field, const char *caption, int width) {
        return grid::Column{QLatin1String(field), QString::fromUtf8(caption), width, true};
    };
    // Hidden columns all take width 80.
    const auto hidden = [](const char *field, const char *caption) {
        return grid::Column{QLatin1String(field), QString::fromUtf8(caption), 80, false};
    };
    // clang-format off
    return {
        shown("tbyhm", "收件人", 70),        shown("kdmc", "快递名称", 70),
        shown("kddh", "快递单号", 100),      shown("sfdy", "打印否", 45),
        shown("sfrdz", "收货人地址", 200),   shown("sfrxm", "收货人姓名", 70),
        shown("sfrdwmc", "收件人单位名称", 110), shown("sjh", "收件人手机", 95),
        shown("dhhm", "收件人电话", 95),     shown("gmsl", "数量", 45),
        shown("weight", "重量", 45),         shown("strkdfy", "快递费用", 60),
        shown("sjcjrq", "填单日期", 80),     shown("qtsm", "收件人备注", 90),
        shown("mcdp", "寄件人", 70),         shown("fhnr", "发货内容", 90),
        hidden("sfxz", "选中"),              hidden("hbxh", "智能序号"),
        hidden("qzbz", "旗帜"),              hidden("bz", "买家备注"),
        hidden("mfbz", "卖方备注"),          hidden("ys", "颜色"),
        hidden("cm", "尽码"),                hidden("cpmc", "商品名称"),
        hidden("cpxhgg", "商品型号规格"),    hidden("hh", "商品编码"),
        hidden("sfth", "屯货"),              hidden("tcmc", "套餐名称"),
        hidden("xsdj", "销售单价"),          hidden("ddzt", "订单状态"),
        hidden("hjje", "售价"),              hidden("ddh", "订单号"),
        hidden("cjrq", "订单成交日期"),      hidden("kdps", "快递派送"),
        hidden("kdfy", "快递费用"),          hidden("zzk", "折扣"),
        hidden("iid", "iid"),
    };
    // clang-format on
}

QString shownWaybillCaption(const QString &column)
{
    // The list's columns are searched before the query grid's. So tbyhm gives 收件人 and not 收件人姓名,
    // while sfxz, hidden in the list, gives the query grid's 选中.
    for (const QVector<grid::Column> &columns : {waybillListColumns(), queryGridColumns()})
        for (const grid::Column &c : columns)
            if (c.visible && c.fieldName == column)
                return c.caption;
    return {};
}

void colourPrintedRows(grid::DBGridEh *grid)
{
    grid->setRowTextColor([grid](int row) {
        // A row whose sfdy reads true gets purple text; every other row gets a default-constructed
        // QColor.
        return grid->value(row, QStringLiteral("sfdy")).toBool() ? QColor(0x800080) : QColor();
    });
}

} // namespace entry
