#pragma once
// Prepared pages: the template's layout once, and per page the text of
// every object with its field references filled in from one data row.
#include "report/ReportTemplate.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace report {

class ReportDataSet;

// A field reference names a column: "[tbyhm]". "[[" stands for "[".
// References to names that are not columns of the data set stay as
// typed. Names match without regard to case.
struct TextPart {
    QString literal; // when column is empty
    QString column;
};
QVector<TextPart> parseFieldText(const QString &text, const QStringList &columns);
// The field names referred to in a text, whether columns or not.
QStringList fieldNames(const QString &text);

// How a value is shown: NULL as "", dates as "yyyy-MM-dd", numbers in
// their shortest form, everything else as its text.
QString formatValue(const QVariant &value);

// Pages whose texts are made when a page is asked for, from a data set
// that stays as it is while they are shown and drawn.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual QStringList page(int index) const = 0;
    // Whether another thread may make the pages while the owner's thread
    // draws them (see ReportDataSet::readableFromAnotherThread).
    virtual bool readableFromAnotherThread() const { return false; }
};

struct PreparedReport {
    ReportTemplate layout;
    // pages[i][k] is the text of layout.objects[k] on page i (empty for
    // lines and rectangles): the pages held, or none when source makes them.
    QVector<QStringList> pages;
    std::shared_ptr<const PageSource> source;

    int pageCount() const { return source ? source->pageCount() : int(pages.size()); }
    // The texts of page i; empty past the last page.
    QStringList page(int i) const;
    // All texts of a page, one per line (for find and tests).
    QString pageText(int page) const;
    // First page at or after from (wrapping round) whose text holds
    // needle, without regard to case; -1 when none.
    int findText(const QString &needle, int from) const;
};

// One page per row of the data set, in its order. Opens the data set
// when it is closed. No data set gives no page.
PreparedReport prepareReport(const ReportTemplate &t, ReportDataSet *data);
// The same pages made one at a time as they are shown or drawn, so that a
// job of any size holds one page at a time: the data set must keep its
// rows while the pages are used.
PreparedReport streamReport(const ReportTemplate &t, ReportDataSet *data);

// The prepared-report file ("*.rmp").
extern const char *const preparedFormatName;
constexpr int preparedFormatVersion = 1;
QByteArray writePreparedReport(const PreparedReport &r);
// out is set only when the bytes are a prepared report of ours.
LoadResult readPreparedReport(const QByteArray &bytes, PreparedReport *out);

} // namespace report
