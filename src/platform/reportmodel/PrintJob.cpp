/*
 * Turns a print choice into the 0-based pages to print and the order their sheets go out, and
 * describes the paper and job options to the print system. selectPages picks the current page,
 * every page, or the pages that parsePageRange reads from the range text. choiceError runs the
 * same selection only for its message. printSequence repeats and orders the chosen pages for
 * copies. printerPageLayout and jobOptions are independent of the page choice.
 */
#include "reportmodel/PrintJob.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace report {

bool parsePageRange(const QString &text, int pageCount, QVector<int> *pages)
{
    // Each item is one number or two joined by a hyphen, at most six digits each, with spaces
    // allowed around them; any other item rejects the whole text.
    static const QRegularExpression item(
        QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6})\\s*)?$"));
    std::set<int> chosen;
    // Both the ASCII comma and the full-width comma separate items.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,，]")));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return false;
        int from = m.captured(1).toInt();
        int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        if (from < 1 || to < 1)
            return false;
        // A reversed range such as "5-3" counts as 3-5.
        if (from > to)
            std::swap(from, to);
        // Pages past pageCount are dropped silently: "8-12" with 10 pages gives indexes 7, 8, 9;
        // the set keeps them ascending and drops repeats.
        for (int p = from; p <= qMin(to, pageCount); ++p)
            chosen.insert(p - 1);
    }
    pages->clear();
    for (int p : chosen)
        pages->append(p);
    // A text whose pages all lie past the end is refused like bad text.
    return !pages->isEmpty();
}

bool selectPages(const PrintChoice &choice, int currentPage, int pageCount, QVector<int> *pages,
                 QString *error)
{
    pages->clear();
    if (choice.currentPage) {
        // A current page outside the document selects nothing, yet still counts as success.
        if (currentPage >= 0 && currentPage < pageCount)
            pages->append(currentPage);
        return true;
    }
    if (choice.pageRange.trimmed().isEmpty()) {
        for (int p = 0; p < pageCount; ++p)
            pages->append(p);
        return true;
    }
    if (!parsePageRange(choice.pageRange, pageCount, pages)) {
        *error = QStringLiteral("页码范围“%1”无效，或者其中没有可打印的页。").arg(choice.pageRange);
        return false;
    }
    return true;
}

QVector<int> printSequence(const QVector<int> &pages, int copies, bool collate, bool reverse)
{
    QVector<int> order = pages;
    if (reverse)
        std::reverse(order.begin(), order.end());
    // Copies below one count as one.
    copies = qMax(1, copies);
    QVector<int> sheets;
    sheets.reserve(order.size() * copies);
    // With pages {0,1} and 2 copies, collated gives 0,1,0,1 and uncollated 0,0,1,1; reversing
    // happens first, so collated reversed gives 1,0,1,0.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            sheets += order;
    } else {
        for (int p : order)
            sheets.insert(sheets.size(), copies, p);
    }
    return sheets;
}

QPageLayout printerPageLayout(const PageSetup &page)
{
    QPageSize size = page.pageLayout().pageSize();
    const QSizeF paper = size.size(QPageSize::Millimeter);
    // A paper wider than high is handed over narrow edge first; the orientation then comes from
    // the page's drawn size.
    if (paper.width() > paper.height())
        size =
            QPageSize(paper.transposed(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    const QSizeF drawn = page.pageSize();
    QPageLayout layout(
        size, drawn.width() > drawn.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(), QPageLayout::Millimeter);
    // Positions count from the paper's corner, never from where the
    // printer's reach begins.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

QStringList jobOptions(const QPageLayout &layout, const PrinterSettings &settings)
{
    QStringList options;
    for (const auto &s : settings)
        options << s.first << s.second;
    // A pre-printed form is printed at its size, also where the printer's
    // default would fit pages to its printable area.
    options << QStringLiteral("print-scaling") << QStringLiteral("none");
    // Qt names landscape with an empty value, which the print system reads
    // as "not landscape".
    if (layout.orientation() == QPageLayout::Landscape) {
        options << QStringLiteral("landscape") << QStringLiteral("true")
                << QStringLiteral("orientation-requested") << QStringLiteral("4");
    }
    return options;
}

QString choiceError(const PrintChoice &choice, int currentPage, int pageCount)
{
    if (choice.target.isNull())
        return QStringLiteral("请选择打印机或输出文件。");
    QVector<int> pages;
    QString error;
    // Only the message is used; the selected pages are thrown away.
    selectPages(choice, currentPage, pageCount, &pages, &error);
    return error;
}

} // namespace report
