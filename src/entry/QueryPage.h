#pragma once
// The query page (快递单查询): nine criteria that give the waybill list a
// statement of their own and tick every waybill found, the select-all box,
// the criteria reset, the date buttons, and the grid DBGridEh3 that edits
// the listed waybills in place.
#include "grid/ColumnMapModel.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace Ui {
class Tabcx;
}

namespace db {
class Query;
}

namespace grid {
class DBGridEh;
}

namespace entry {

// The columns of the query page's grid, hidden ones included.
const QVector<grid::Column> &queryGridColumns();

// What a query looks for; an empty text adds no condition.
struct WaybillCriteria {
    QString name;      // sfrxm, by prefix (always a condition: "" matches any name)
    QString phone;     // sjh or dhhm, exact
    QString waybillNo; // kddh, exact
    QString orderNo;   // ddh, exact
    QString province;  // sfsf, exact
    QString city;      // sfsq, exact
    QString company;   // sfrdwmc, by prefix
    QDate from;        // sjcjrq, both days included
    QDate to;
};

// Gives the list the query's statement and parameters and opens it.
void openWaybillQuery(db::Query &list, const WaybillCriteria &criteria);

// Sets the tick (sfxz) of every waybill of the list to on, in tb_ddb and
// in the list's own rows, all or none, then makes the first row current.
// The list keeps its rows and their order. An empty list is left alone; a
// closed one is an error.
void tickListedWaybills(db::Query &list, bool on);

// The query command: lists the waybills of the criteria and ticks them all
// (all or none), reopening the list on its first row. Returns false when
// none was found (the list is then open and empty).
bool queryAndTick(db::Query &list, const WaybillCriteria &criteria);

class QueryPage : public QWidget {
    Q_OBJECT
public:
    explicit QueryPage(QWidget *parent = nullptr);
    ~QueryPage() override;

    grid::DBGridEh *DBGridEh3() const { return m_grid; }
    // 批量打印快递, whose menu belongs to the print part.
    QAbstractButton *spSkinMenuButton3() const;
    // 导出EXCEL, whose export belongs to the export commands.
    QAbstractButton *spSkinButton21() const;

    // The set-up when the operator enters the page by its tab.
    void enterPage();

private:
    void setupGrid();
    void resetDates();

    // Handlers.
    void spSkinButton14Click(); // 查询
    void spSkinButton19Click(); // 重填查询条件
    void cbb1Click();           // 全选/取消
    void BitBtn8Click();
    void BitBtn9Click();

    std::unique_ptr<Ui::Tabcx> ui;
    grid::DBGridEh *m_grid = nullptr;
};

} // namespace entry
