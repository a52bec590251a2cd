/*
 * Turns a report template and a data set into pages of text, one page per data row, each page
 * holding one string per template object in the template's order. scanFieldText finds [name]
 * references, and parseFieldText resolves them against the data set's columns. PageFiller parses
 * each object once and then fills any row. prepareReport builds every page up front, streamReport
 * gives a StreamedPages source that builds pages in windows as they are asked for, and
 * PreparedReport::page reads from whichever is present. writePreparedReport and readPreparedReport
 * store the layout and pages as JSON, and reading checks sizes and shapes.
 */
#include "report/PreparedReport.h"

#include "report/ReportDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

const char *const preparedFormatName = "tesmark-prepared-report";

namespace {

// A name starts with an ASCII letter or underscore and continues with those or ASCII digits, so a
// non-ASCII name in brackets stays literal.
bool isNameStart(QChar c) { return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter()); }
bool isNameChar(QChar c) { return isNameStart(c) || (c.unicode() < 128 && c.isDigit()); }

// Calls literal(text) and field(name, whole reference) in order.
template <typename Literal, typename Field>
void scanFieldText(const QString &text, Literal literal, Field field)
{
    // "[[" gives a literal "[", "[name]" gives a field, and any other "[" is literal with scanning
    // resumed after it. For example, "Total [[x] [Qty]: [9]" gives "Total ", "[", "x] ", field
    // Qty, ": ", "[", "9]".
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            literal(text.mid(i));
            return;
        }
        if (open > i)
            literal(text.mid(i, open - i));
        if (open + 1 < n && text.at(open + 1) == QLatin1Char('[')) {
            literal(QStringLiteral("["));
            i = open + 2;
            continue;
        }
        int end = open + 1;
        if (end < n && isNameStart(text.at(end))) {
            while (end < n && isNameChar(text.at(end)))
                ++end;
            if (end < n && text.at(end) == QLatin1Char(']')) {
                field(text.mid(open + 1, end - open - 1), text.mid(open, end - open + 1));
                i = end + 1;
                continue;
            }
        }
        literal(QStringLiteral("["));
        i = open + 1;
    }
}

} // namespace

QVector<TextPart> parseFieldText(const QString &text, const QStringList &columns)
{
    QVector<TextPart> parts;
    // Adjacent literals merge, so parts never hold two literals in a row.
    auto addLiteral = [&](const QString &s) {
        if (!parts.isEmpty() && parts.last().column.isEmpty())
            parts.last().literal += s;
        else
            parts.append({s, QString()});
    };
    scanFieldText(text, addLiteral, [&](const QString &name, const QString &whole) {
        // Matching ignores case, and the part keeps the column's own spelling. An unknown name
        // stays as its bracketed text.
        for (const QString &c : columns) {
            if (c.compare(name, Qt::CaseInsensitive) == 0) {
                parts.append({QString(), c});
                return;
            }
        }
        addLiteral(whole);
    });
    return parts;
}

QStringList fieldNames(const QString &text)
{
    QStringList names;
    // Every well-formed reference is listed, known or not, with duplicates kept and literals
    // dropped.
    scanFieldText(
        text, [](const QString &) {}, [&](const QString &name, const QString &) { names << name; });
    return names;
}

QString formatValue(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    // Dates become yyyy-MM-dd, and a date-time loses its time. Doubles use the shortest text that
    // reads back the same, e.g. 2.50 gives "2.5". Bools give 1 or 0, and null gives an empty
    // string.
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return value.toString();
    }
}

QStringList PreparedReport::page(int i) const
{
    // A streamed source wins over stored pages. Either way an index out of range gives an empty
    // list.
    if (source)
        return i >= 0 && i < source->pageCount() ? source->page(i) : QStringList();
    return pages.value(i);
}

QString PreparedReport::pageText(int i) const
{
    QStringList lines;
    for (const QString &s : page(i)) {
        // Empty object texts are left out, so they add no blank lines.
        if (!s.isEmpty())
            lines << s;
    }
    return lines.join(QLatin1Char('\n'));
}

int PreparedReport::findText(const QString &needle, int from) const
{
    const int n = pageCount();
    if (needle.isEmpty() || n == 0)
        return -1;
    // The search starts at from, clamped, and wraps round so each page is checked once. For
    // example, n = 5 and from = 3 checks 3, 4, 0, 1, 2.
    from = qBound(0, from, n - 1);
    for (int k = 0; k < n; ++k) {
        const int p = (from + k) % n;
        for (const QString &s : page(p)) {
            if (s.contains(needle, Qt::CaseInsensitive))
                return p;
        }
    }
    return -1;
}

namespace {

// The texts of a page from one row of the data set: each object's text
// parsed once, its field references by the column's place.
class PageFiller {
public:
    PageFiller(const ReportTemplate &t, ReportDataSet *data) : m_data(data)
    {
        // Column indexes are looked up once here, not per page.
        const QStringList columns = data->columnNames();
        m_objects.reserve(t.objects.size());
        for (const ReportObject &ob : t.objects) {
            QVector<Part> parts;
            // Objects other than Text get no parts, so their page text is empty. Every object
            // still gets an entry, which keeps page texts aligned with layout objects.
            if (ob.kind == ReportObject::Text) {
                for (const TextPart &p : parseFieldText(ob.text, columns))
                    parts.append(
                        {p.literal, p.column.isEmpty() ? -1 : int(columns.indexOf(p.column))});
            }
            m_objects.append(parts);
        }
    }

    QStringList page(int row) const
    {
        QStringList texts;
        texts.reserve(m_objects.size());
        for (const QVector<Part> &parts : m_objects) {
            QString s;
            for (const Part &p : parts)
                s += p.column < 0 ? p.literal : formatValue(m_data->valueAt(row, p.column));
            texts.append(s);
        }
        return texts;
    }

private:
    struct Part {
        QString literal;
        int column; // -1 for a literal
    };
    ReportDataSet *m_data;
    QVector<QVector<Part>> m_objects;
};

// Pages made a few hundred at a time, as they are asked for: reading the
// rows of many pages together and then drawing them costs less than
// reading between pages, and the memory held stays that of a few hundred
// pages.
class StreamedPages : public PageSource {
public:
    static constexpr int WindowPages = 256;

    StreamedPages(const ReportTemplate &t, ReportDataSet *data)
        : m_filler(t, data), m_count(data->rowCount()),
          m_otherThread(data->readableFromAnotherThread())
    {}
    int pageCount() const override { return m_count; }
    bool readableFromAnotherThread() const override { return m_otherThread; }
    // An index outside the window rebuilds the window at a multiple of 256. For example, 600
    // builds pages 512 to 767, or fewer at the end. The window starts empty, so the first call
    // always builds. The members are mutable because page is const.
    QStringList page(int index) const override
    {
        if (index < m_first || index >= m_first + m_window.size()) {
            m_first = index - index % WindowPages;
            const int last = qMin(m_count, m_first + WindowPages);
            m_window.clear();
            m_window.reserve(last - m_first);
            for (int i = m_first; i < last; ++i)
                m_window.append(m_filler.page(i));
        }
        return m_window.at(index - m_first);
    }

private:
    PageFiller m_filler;
    int m_count;
    bool m_otherThread;
    mutable int m_first = 0;
    mutable QVector<QStringList> m_window;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate &t, ReportDataSet *data)
{
    PreparedReport r;
    r.layout = t;
    // Without data the report has its layout and no pages.
    if (!data)
        return r;
    // The data set is opened before any column or row is read.
    data->open();
    const PageFiller filler(t, data);
    const int rows = data->rowCount();
    r.pages.reserve(rows);
    for (int row = 0; row < rows; ++row)
        r.pages.append(filler.page(row));
    return r;
}

PreparedReport streamReport(const ReportTemplate &t, ReportDataSet *data)
{
    PreparedReport r;
    r.layout = t;
    if (!data)
        return r;
    // The data set is opened now, but pages are made only when page() is asked.
    data->open();
    r.source = std::make_shared<StreamedPages>(t, data);
    return r;
}

QByteArray writePreparedReport(const PreparedReport &r)
{
    QJsonObject o;
    o[QLatin1String("format")] = QLatin1String(preparedFormatName);
    o[QLatin1String("version")] = preparedFormatVersion;
    o[QLatin1String("layout")] = layoutToJson(r.layout);
    QJsonArray pages;
    // Pages are read through page(i), so a streamed report is built in full while writing.
    for (int i = 0; i < r.pageCount(); ++i)
        pages.append(QJsonArray::fromStringList(r.page(i)));
    o[QLatin1String("pages")] = pages;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

LoadResult readPreparedReport(const QByteArray &bytes, PreparedReport *out)
{
    // Oversized input is refused before it is parsed.
    if (bytes.size() > limits::maxPreparedBytes)
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("文件太大"));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    // Input that is not a JSON object, or has the wrong format name, is reported as not this
    // format.
    if (!doc.isObject()
        || o.value(QLatin1String("format")).toString() != QLatin1String(preparedFormatName))
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("不是保存的报表"));
    // A missing or non-numeric version reads as 0 and is invalid. A version above
    // preparedFormatVersion is reported as newer.
    const int version = o.value(QLatin1String("version")).toInt(0);
    if (version < 1)
        return LoadResult::failed(LoadResult::Invalid, QStringLiteral("版本号无效"));
    if (version > preparedFormatVersion)
        return LoadResult::failed(LoadResult::NewerVersion, QStringLiteral("报表的版本比本程序新"));
    PreparedReport r;
    const LoadResult res = layoutFromJson(o.value(QLatin1String("layout")).toObject(), &r.layout);
    if (!res.ok())
        return res;
    // A missing pages array reads as empty and gives a report with no pages.
    const QJsonArray pages = o.value(QLatin1String("pages")).toArray();
    if (pages.size() > limits::maxPages)
        return LoadResult::failed(LoadResult::Invalid, QStringLiteral("页数太多"));
    const int objects = r.layout.objects.size();
    for (const QJsonValue &pv : pages) {
        const QJsonArray texts = pv.toArray();
        // Each page must hold exactly one string per layout object, matching how pages are filled.
        if (!pv.isArray() || texts.size() != objects)
            return LoadResult::failed(LoadResult::Invalid, QStringLiteral("页面内容无效"));
        QStringList page;
        page.reserve(objects);
        for (const QJsonValue &tv : texts) {
            // Each text is limited to four times limits::maxTextLength.
            if (!tv.isString() || tv.toString().size() > limits::maxTextLength * 4)
                return LoadResult::failed(LoadResult::Invalid, QStringLiteral("页面内容无效"));
            page.append(tv.toString());
        }
        r.pages.append(page);
    }
    *out = r;
    // This is reached only when every check passed, so on failure *out is left as it was.
    return {};
}

} // namespace report
