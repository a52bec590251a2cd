#pragma once
// The rows a report reads: one page per row, in the data set's order.
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace report {

class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;

    // Opens the data set when it is closed; an open one stays as it is.
    virtual void open() = 0;
    virtual int rowCount() const = 0;
    virtual QStringList columnNames() const = 0;
    // A null QVariant for NULL; QDate/QDateTime for dates; numbers; strings.
    virtual QVariant value(int row, const QString &column) const = 0;
    // The same by the column's place in columnNames(), for readers of
    // every row.
    virtual QVariant valueAt(int row, int column) const
    {
        return value(row, columnNames().value(column));
    }
    // Whether one other thread may read the rows (the reading functions
    // above) while the owner's thread waits or does other work that leaves
    // the data set, and whatever it reads from, alone.
    virtual bool readableFromAnotherThread() const { return false; }
};

// Rows held in memory, for tests and small jobs.
class MemoryDataSet : public ReportDataSet {
public:
    MemoryDataSet() = default;
    explicit MemoryDataSet(QStringList columns) : m_columns(std::move(columns)) {}

    // Drops the rows.
    void setColumns(const QStringList &columns);
    // Values in the order of the columns; missing ones are NULL.
    void addRow(const QVariantList &values);
    void clearRows() { m_rows.clear(); }

    void open() override;
    int rowCount() const override { return m_rows.size(); }
    QStringList columnNames() const override { return m_columns; }
    QVariant value(int row, const QString &column) const override;
    QVariant valueAt(int row, int column) const override;
    bool readableFromAnotherThread() const override { return true; }

    bool isOpen() const { return m_open; }
    void close() { m_open = false; }
    int openCount() const { return m_openCount; }

private:
    QStringList m_columns;
    QVector<QVariantList> m_rows;
    bool m_open = false;
    int m_openCount = 0;
};

} // namespace report
