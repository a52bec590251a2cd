/*
 * Reads and writes the sender and recipient address books. bookColumns maps each book's columns to
 * WaybillFields members, and Params uses such a map to bind a statement's named parameters.
 * readBookRow fetches one name's first row as texts. upsertAddressBook first counts a name's rows,
 * then chooses an update or an insert for that book, and binds the parameters the chosen statement
 * names.
 */
#include "waybill/AddressBooks.h"

#include "db/Query.h"
#include "waybill/HzSpell.h"
#include "waybill/Statements.h"

namespace waybill {

namespace {

// A shared empty text, bound to the columns the upsert blanks (strwz, and on insert brqm and
// fhrsq).
const QString kEmpty;

// Sets the named parameters of a statement in the order given.
class Params {
public:
    explicit Params(db::Query &q) : m_q(q) {}
    // Returns *this so bindings can chain, as in p("a", x)("b", y).
    Params &operator()(const char *name, const QVariant &value)
    {
        m_q.paramByName(QLatin1String(name)) = value;
        return *this;
    }
    // Each column of the table with its field's text.
    Params &operator()(const ColumnFields &columns, const WaybillFields &f)
    {
        // Reads each field through its member pointer. For example, {"sf", &F::senderProvince}
        // binds :sf to f.senderProvince.
        for (const auto &[column, field] : columns)
            (*this)(column, f.*field);
        return *this;
    }

private:
    db::Query &m_q;
};

} // namespace

QString bookTable(AddressBook book)
{
    return book == AddressBook::Sender ? QStringLiteral("tb_fhrxxb") : QStringLiteral("tb_shrxxb");
}

const ColumnFields &bookColumns(AddressBook book)
{
    using F = WaybillFields;
    // Both maps are function-local statics built on the first call, so the returned reference
    // stays valid for the rest of the run.
    static const ColumnFields sender = {
        {"dwmc", &F::senderCompany}, {"sf", &F::senderProvince},  {"sq", &F::senderCity},
        {"dq", &F::senderDistrict},  {"jjrdz", &F::senderStreet}, {"dh", &F::senderPhone},
        {"sjhm", &F::senderMobile},  {"csmc", &F::origin},        {"yzbm", &F::senderPostcode},
        {"bzsm", &F::senderRemark},
    };
    static const ColumnFields recipient = {
        {"dwmc", &F::recipientCompany},  {"sf", &F::recipientProvince},
        {"sq", &F::recipientCity},       {"dq", &F::recipientDistrict},
        {"shrdz", &F::recipientStreet},  {"dh", &F::recipientPhone},
        {"sjhm", &F::recipientMobile},   {"csmc", &F::destination},
        {"yzbm", &F::recipientPostcode}, {"bzsm", &F::recipientRemark},
    };
    return book == AddressBook::Sender ? sender : recipient;
}

std::optional<QHash<QString, QString>> readBookRow(db::Query &q, const QString &table,
                                                   const QString &name)
{
    // The name is bound as a parameter, but the table text is spliced in as given.
    setSql(q, {QStringLiteral("select * from ") + table + QStringLiteral(" where tbyhm= :tbyhm ")});
    q.paramByName(QStringLiteral("tbyhm")).setAsString(name);
    q.open();
    // On the no-row path q is closed before returning, as it is after a read, so q ends closed
    // either way.
    if (q.isEmpty()) {
        q.close();
        return std::nullopt;
    }
    QHash<QString, QString> row;
    // Every column is stored under its field name as text. If two fields share a name, the later
    // one wins.
    for (int c = 0; c < q.fieldCount(); ++c)
        row.insert(q.fieldName(c), q.field(c).asString());
    q.close();
    return row;
}

void upsertAddressBook(db::Query &count, db::Query &q, AddressBook book, const WaybillFields &f)
{
    const bool sender = book == AddressBook::Sender;
    const QString &name = sender ? f.sender : f.recipient;
    setSql(count, {sender ? QStringLiteral("select count(*) as expr1001 from tb_fhrxxb "
                                           "where tbyhm= :tbyhm ")
                          : QStringLiteral("select count(*) as expr1001 from tb_shrxxb "
                                           "where tbyhm= :tbyhm ")});
    count.paramByName(QStringLiteral("tbyhm")).setAsString(name);
    count.open();
    // Any count above zero takes the update path, and that update's where clause changes every row
    // with the name.
    const bool known = count.fieldByName(QStringLiteral("expr1001")).asInteger() != 0;

    if (sender && known) {
        setSql(q,
               {QStringLiteral("update tb_fhrxxb set jjr= :jjr,jjrdz= :jjrdz,dh= :dh,sjhm= :sjhm,"
                               "yzbm= :yzbm,dwmc= :dwmc,strwz= :strwz,bzsm= :bzsm,sf= :sf,sq= :sq,"
                               "dq= :dq,csmc= :csmc where tbyhm= :tbyhm ")});
    } else if (sender) {
        setSql(q, {QStringLiteral("insert into tb_fhrxxb(jjr,jjrdz,dh,jbr,sjhm,yzbm,dwmc,"
                                  "csmc,strwz,tbyhm,bzsm,brqm,fhrsq,tbyhmpy,sf,sq,dq)"),
                   QStringLiteral(" values(:jjr,:jjrdz,:dh,:jbr,:sjhm,:yzbm,:dwmc,:csmc,"
                                  ":strwz,:tbyhm,:bzsm,:brqm,:fhrsq,:tbyhmpy,:sf,:sq,:dq )")});
    } else if (known) {
        setSql(q,
               {QStringLiteral("update tb_shrxxb set shr= :shr,shrdz= :shrdz,dh= :dh,sjhm= :sjhm,"
                               "dwmc= :dwmc,csmc= :csmc,yzbm= :yzbm,bzsm= :bzsm,sf= :sf,sq= :sq,"
                               "dq= :dq where tbyhm= :tbyhm ")});
    } else {
        setSql(q, {QStringLiteral("insert into tb_shrxxb(shr,shrdz,dh,sjhm,yzbm,dwmc,csmc,"
                                  "tbyhm,bzsm,brqm,tbyhmpy,sf,sq,dq)"),
                   QStringLiteral(" values(:shr,:shrdz,:dh,:sjhm,:yzbm,:dwmc,:csmc,:tbyhm,"
                                  ":bzsm,:brqm,:tbyhmpy,:sf,:sq,:dq )")});
    }
    // The map's columns are bound first. The name goes both to :tbyhm and, below, to the person
    // column :jjr or :shr.
    Params p(q);
    p(bookColumns(book), f)("tbyhm", name);
    if (sender) {
        p("jjr", name)("strwz", kEmpty);
        // jbr, brqm, fhrsq and tbyhmpy appear only in the insert statement, so they are bound only
        // when the name is new. An existing row keeps its clerk and initials.
        if (!known)
            p("jbr", f.clerk)("brqm", kEmpty)("fhrsq", kEmpty)("tbyhmpy",
                                                               hzspell::PinyinInitials(name));
    } else {
        p("shr", name);
        if (!known)
            p("brqm", kEmpty)("tbyhmpy", hzspell::PinyinInitials(name));
    }
    q.execSQL();
    // count stays open until after the write has run.
    count.close();
}

} // namespace waybill
