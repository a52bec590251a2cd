#pragma once
// The data module: the one connection and every shared query and data
// source, plus the program-wide state the windows pass to one another.
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"

#include <QHash>
#include <QObject>

#include <array>

namespace app {

class Tdbhouse : public QObject {
    Q_OBJECT
public:
    explicit Tdbhouse(QObject *parent = nullptr);
    ~Tdbhouse() override;

    db::Connection adoacccon;

    db::Query qcx{&adoacccon};
    db::Query qins{&adoacccon};
    db::Query qdel{&adoacccon};
    db::Query qy{&adoacccon};
    db::Query qup{&adoacccon};
    db::Query qalldd{&adoacccon};
    db::Query qcpxx{&adoacccon};
    db::Query qkdst{&adoacccon};
    db::Query qupdy{&adoacccon};
    db::Query qs{&adoacccon};
    db::Query qmjxx{&adoacccon};
    db::Query qcsh{&adoacccon};
    db::Query qsr{&adoacccon};
    db::Query qrr{&adoacccon};
    db::Query qdmsq{&adoacccon};
    db::Query qdms{&adoacccon};
    db::Query qdmdq{&adoacccon};
    db::Query qdmsqs{&adoacccon};
    db::Query qdmdqs{&adoacccon};
    db::Query qdmss{&adoacccon};
    db::Query qmd{&adoacccon};
    db::Query quser{&adoacccon};

    db::DataSource qalldd_s{&qalldd};
    db::DataSource qmjxx_s{&qmjxx};
    db::DataSource qsr_s{&qsr};
    db::DataSource qrr_s{&qrr};
    db::DataSource qdmsq_s{&qdmsq};
    db::DataSource qdms_s{&qdms};
    db::DataSource qdmdq_s{&qdmdq};
    db::DataSource qdmsqs_s{&qdmsqs};
    db::DataSource qdmdqs_s{&qdmdqs};
    db::DataSource qdmss_s{&qdmss};
    db::DataSource qmd_s{&qmd};
    db::DataSource quser_s{&quser};

    // The shared query pattern for a list that is read only when something
    // first shows it (the address books behind the name boxes, which may
    // hold hundreds of thousands of names): the line set and the query
    // closed, to be opened by openWhenShown.
    void setSqlOnDemand(db::Query &q, const QString &sql);
    // Opens q when setSqlOnDemand gave it its statement and nothing has
    // opened it or given it another since; otherwise leaves it alone.
    void openWhenShown(db::Query &q);

private:
    QHash<const db::Query *, QString> m_onDemand; // the statement left to open
};

// The one data module, created by the main block after the main window.
Tdbhouse *dbhouse();
void setDbhouse(Tdbhouse *d);

// Closes the waybill list and opens it again with its last statement; a
// list that never had one (nothing listed yet) stays closed.
void reopenWaybillList();

// Largest serial of the waybills plus one; 1 for an empty table.
qint64 NextWaybillSerial();

// Runs the shared query pattern: close, clear, add the lines.
void setSql(db::Query &q, std::initializer_list<QString> lines);

// Indexes of EntryFocusFlags, one per look-up box of the entry page.
enum EntryBox {
    FlagComjjr = 0,
    FlagComsjr,
    FlagComcs,
    FlagCombobox1,
    FlagCombobox2,
    FlagCombobox3,
    FlagCombobox5,
    FlagCombobox6,
    FlagCombobox7,
    EntryBoxCount
};

// Program-wide state.
struct ProgramState {
    bool LoginOk = false;
    QString CurrentOperatorName;
    std::array<bool, EntryBoxCount> EntryFocusFlags{};
    QString PrintCourierName;
    qint64 LastClickedWaybillId = 0;
    bool BackupFromMainMenu = false;
    bool SenderEditMode = false;
};
ProgramState &state();

void clearEntryFocusFlags();

} // namespace app
