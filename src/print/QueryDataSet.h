#pragma once
// The report data-set adapter over a query: the templates read the staged
// rows of qkdst through it.
#include "report/ReportDataSet.h"

#include <QObject>

namespace db {
class Query;
}

namespace print {

class QueryDataSet : public QObject, public report::ReportDataSet {
    Q_OBJECT
public:
    explicit QueryDataSet(db::Query *query, QObject *parent = nullptr);

    db::Query *query() const { return m_query; }

    // Opens the query when it is closed and leaves it open.
    void open() override;
    int rowCount() const override;
    QStringList columnNames() const override;
    // In the query's order; NULL as a null value, dates as date-times.
    QVariant value(int row, const QString &column) const override;
    QVariant valueAt(int row, int column) const override;
    // The query's connection serves one thread at a time: another thread
    // may read a result read whole while the program's thread leaves the
    // database alone.
    bool readableFromAnotherThread() const override;

private:
    db::Query *m_query;
};

} // namespace print
