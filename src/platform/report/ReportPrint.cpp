/*
 * Prints prepared report pages to a printer or to a PDF file, and collects the choices for doing
 * so. parsePageRange and selectPages turn a PrintChoice into zero-based page indexes.
 * printSequence expands those into sheets by copies, collation and reverse order, and printSheets
 * draws each sheet with renderPage on a QPrinter, using PagesAhead to read page texts on a worker
 * thread for long forward runs. A PDF goes to a pending temporary that replaces the target only
 * after isWholePdf accepts it. Printer options come from the CUPS PPD description, are edited in
 * PrinterPropertiesDialog and go with the job; PrintDialog, or a hook set by setPrintDialogHook,
 * supplies the PrintChoice.
 */
#include "report/ReportPrint.h"

#include "core/SafeFile.h"
#include "report/ReportRender.h"
#include "ui/Dialogs.h"
#include "ui/MsgBox.h"
#include "ui_PrintDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLibrary>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace report {

QString defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

// Splits on ASCII or fullwidth commas; each part is "n" or "n-m" of up to six digits, and a
// reversed range is swapped. The set sorts the pages and drops duplicates. Pages past pageCount
// are dropped silently. For example, "5-3, 2, 9" on 6 pages gives 3..5 and 2, while 9 adds
// nothing, so the result is [1,2,3,4]. On an early false return, pages is left as it was.
bool parsePageRange(const QString &text, int pageCount, QVector<int> *pages)
{
    // Whitespace may surround the numbers and the dash. An empty part, as in "1,,2" or a trailing
    // comma, fails the match and rejects the whole text.
    static const QRegularExpression item(
        QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6})\\s*)?$"));
    std::set<int> chosen;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,，]")));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return false;
        int from = m.captured(1).toInt();
        int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        // Page 0 is refused, not clamped, because page numbers count from 1.
        if (from < 1 || to < 1)
            return false;
        if (from > to)
            std::swap(from, to);
        // The upper end is clamped to pageCount, so a range lying wholly past the last page
        // selects nothing without being an error by itself.
        for (int p = from; p <= qMin(to, pageCount); ++p)
            chosen.insert(p - 1);
    }
    pages->clear();
    for (int p : chosen)
        pages->append(p);
    // False when nothing valid was chosen, e.g. "7-9" on a 5-page report.
    return !pages->isEmpty();
}

// Three modes: the current page, all pages when the range is blank, or the parsed range. error is
// written only when false is returned.
bool selectPages(const PrintChoice &choice, int currentPage, int pageCount, QVector<int> *pages,
                 QString *error)
{
    pages->clear();
    if (choice.currentPage) {
        // An out-of-range current page still returns true, with no pages chosen.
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

// Reverse is applied before the copies are laid out. For pages [0,1] with 2 copies: collated gives
// 0,1,0,1; uncollated gives 0,0,1,1; collated and reversed gives 1,0,1,0. copies below 1 count as
// 1.
QVector<int> printSequence(const QVector<int> &pages, int copies, bool collate, bool reverse)
{
    QVector<int> order = pages;
    if (reverse)
        std::reverse(order.begin(), order.end());
    copies = qMax(1, copies);
    QVector<int> sheets;
    sheets.reserve(order.size() * copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            sheets += order;
    } else {
        for (int p : order)
            sheets.insert(sheets.size(), copies, p);
    }
    return sheets;
}

namespace {

QString cannotWrite(const QString &file) { return QStringLiteral("无法写入文件“%1”。").arg(file); }

// A PDF written whole ends with its cross-reference offset, and at that offset
// stands the table: a file cut short, or missing a piece in the middle, fails.
bool isWholePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    // Only the last 64 bytes are read, so the trailer must sit at the very end, apart from
    // trailing whitespace.
    file.seek(qMax<qint64>(0, file.size() - 64));
    static const QRegularExpression trailer(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch m = trailer.match(QString::fromLatin1(file.readAll()));
    if (!m.hasMatch())
        return false;
    const qint64 xref = m.captured(1).toLongLong();
    // An offset of 0, or one at or past the end, fails without seeking.
    return xref > 0 && xref < file.size() && file.seek(xref) && file.read(4) == "xref";
}

} // namespace

namespace {

// Pages made on another thread, in page order, a bounded number ahead of
// the drawing: the drawing thread waits for the reading of rows only when
// it draws faster than they are read.
class PagesAhead {
public:
    // Sheets this long or longer are worth a thread.
    static constexpr int From = 256;
    // The most pages queued ahead of the drawing. Once this many are waiting, the maker sleeps
    // until the queue drains to half.
    static constexpr size_t Ahead = 512;

    // Consecutive repeats collapse and out-of-range pages are dropped, so uncollated copies are
    // read once. Sheets 0,0,1,1,2 give pages 0,1,2. The thread starts reading right away.
    PagesAhead(const PreparedReport &r, const QVector<int> &sheets)
    {
        for (int page : sheets)
            if ((m_pages.empty() || m_pages.back() != page) && page >= 0 && page < r.pageCount())
                m_pages.push_back(page);
        m_thread = std::thread([this, &r] { make(r); });
    }
    // m_stop is set under the lock so that a maker waiting on a full queue wakes and breaks. join
    // then waits for any r.page call already under way.
    ~PagesAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Whether pages of the sheets come from here: a page order that only
    // goes forward, one page after another or each page repeated.
    static bool suits(const PreparedReport &r, const QVector<int> &sheets)
    {
        // sheets.size() counts repeated sheets, so 128 pages with 2 uncollated copies qualify.
        // Collated copies (0,1,0,1) and reversed orders are not sorted, so they are read on the
        // drawing thread.
        if (!r.source || !r.source->readableFromAnotherThread() || sheets.size() < From)
            return false;
        return std::is_sorted(sheets.begin(), sheets.end());
    }

    // The texts of page, which is the page taken last or the next one; an
    // error of the reading is thrown here.
    QStringList take(int page)
    {
        // A repeated page, as with uncollated copies, is served from the cache without taking the
        // lock.
        if (page == m_lastPage)
            return m_last;
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_takerWaits tells the maker to notify after each page it queues while the drawing
        // waits.
        if (m_ready.empty() && !m_done) {
            m_takerWaits = true;
            m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
            m_takerWaits = false;
        }
        // The queue is empty and the maker is done: its stored exception surfaces on the drawing
        // thread, or an empty list is returned when reading simply ended.
        if (m_ready.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return QStringList();
        }
        m_last = std::move(m_ready.front().second);
        m_lastPage = m_ready.front().first;
        m_ready.pop_front();
        // The maker is woken when half the pages ahead are drawn, not for
        // every page.
        const bool wake = m_makerWaits && m_ready.size() <= Ahead / 2;
        lock.unlock();
        if (wake)
            m_changed.notify_all();
        // The front page is consumed either way; when it is not the page asked for, an empty list
        // is returned.
        return m_lastPage == page ? m_last : QStringList();
    }

private:
    // r.page runs outside the lock, so reading overlaps drawing. Only the queue and the flags are
    // guarded.
    void make(const PreparedReport &r)
    {
        try {
            for (int page : m_pages) {
                QStringList texts = r.page(page);
                std::unique_lock<std::mutex> lock(m_mutex);
                // Waiting starts at Ahead and ends at Ahead / 2. This hysteresis keeps the two
                // threads from waking each other on every page.
                if (m_ready.size() >= Ahead && !m_stop) {
                    m_makerWaits = true;
                    m_changed.wait(lock, [this] { return m_ready.size() <= Ahead / 2 || m_stop; });
                    m_makerWaits = false;
                }
                if (m_stop)
                    break;
                m_ready.emplace_back(page, std::move(texts));
                // The flag is read under the lock, and the notify is made after unlocking, so the
                // woken taker does not block again at once.
                const bool wake = m_takerWaits;
                lock.unlock();
                if (wake)
                    m_changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The error is stored before m_done is set, so a taker woken by m_done always sees it.
            m_error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }

    std::vector<int> m_pages; // the distinct pages, in order
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Page index paired with its texts, in the order of m_pages.
    std::deque<std::pair<int, QStringList>> m_ready;
    // m_stop is set only by the destructor; m_done is set by the maker when it ends, whether or
    // not it failed.
    bool m_stop = false, m_done = false;
    // These flags let each side skip notify_all when the other is not waiting.
    bool m_makerWaits = false, m_takerWaits = false;
    std::exception_ptr m_error;
    // -1 is never a page index, so the first take always goes to the queue.
    int m_lastPage = -1;
    QStringList m_last;
};

} // namespace

// The paper is always expressed upright (width ≤ height), and the orientation comes from the drawn
// page instead. Paper of 297×210 mm becomes 210×297 ExactMatch, and it is landscape when the
// report's drawn width exceeds its height. Margins are zero.
QPageLayout printerPageLayout(const PageSetup &page)
{
    QPageSize size = page.pageLayout().pageSize();
    const QSizeF paper = size.size(QPageSize::Millimeter);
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

namespace {

// Sizes that differ by at most this much on each side count as the same paper.
constexpr double paperTolerance = 0.5; // mm

bool samePaper(const QSizeF &a, const QSizeF &b)
{
    return qAbs(a.width() - b.width()) <= paperTolerance
           && qAbs(a.height() - b.height()) <= paperTolerance;
}

QString cannotTakePaper(const QString &printer, const QPageLayout &layout)
{
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    return QStringLiteral("打印机“%1”不能使用 %2 x %3 mm 的纸张。")
        .arg(printer, QString::number(mm.width()), QString::number(mm.height()));
}

} // namespace

// An empty result means the printer can take the paper. A listed size within tolerance is
// accepted, so 210.1×297.2 matches 210×297. Otherwise a printer that allows custom sizes is
// checked against its physical minimum and maximum, and an invalid bound counts as no limit. Sizes
// are compared side by side without rotation, which relies on printerPageLayout giving upright
// paper.
QString paperError(const QPrinterInfo &printer, const QPageLayout &layout)
{
    const QSizeF want = layout.pageSize().size(QPageSize::Millimeter);
    const QList<QPageSize> sizes = printer.supportedPageSizes();
    for (const QPageSize &size : sizes) {
        if (samePaper(size.size(QPageSize::Millimeter), want))
            return QString();
    }
    if (printer.supportsCustomPageSizes()) {
        const QSizeF lo = printer.minimumPhysicalPageSize().size(QPageSize::Millimeter);
        const QSizeF hi = printer.maximumPhysicalPageSize().size(QPageSize::Millimeter);
        const bool aboveMin = !lo.isValid()
                              || (want.width() >= lo.width() - paperTolerance
                                  && want.height() >= lo.height() - paperTolerance);
        const bool belowMax = !hi.isValid()
                              || (want.width() <= hi.width() + paperTolerance
                                  && want.height() <= hi.height() + paperTolerance);
        if (aboveMin && belowMax)
            return QString();
    }
    return cannotTakePaper(printer.printerName(), layout);
}

// Each setting becomes a key followed by its value in one flat list. The fixed options come after
// the printer's own settings.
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

bool printSheets(const PreparedReport &r, const QVector<int> &sheets, const PrintTarget &target,
                 QString *error)
{
    // With nothing to print, neither the printer nor the file is opened.
    if (sheets.isEmpty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    const QPageLayout layout = printerPageLayout(r.layout.page);
    // QPrinter writes a PDF by name: it goes to a temporary beside the
    // target, which it replaces only when checked whole.
    std::optional<core::PendingFile> pdf;
    if (!target.outputFile.isEmpty()) {
        pdf.emplace(target.outputFile);
        if (!pdf->create()) {
            *error = cannotWrite(target.outputFile) + QLatin1Char('\n') + pdf->errorString();
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf->temporaryPath());
    } else {
        // An empty name gives a null QPrinterInfo and so reports a missing printer.
        const QPrinterInfo info = target.printerName.isEmpty()
                                      ? QPrinterInfo()
                                      : QPrinterInfo::printerInfo(target.printerName);
        if (info.isNull()) {
            *error = QStringLiteral("找不到打印机“%1”。").arg(target.printerName);
            return false;
        }
        // A printer given a paper it does not have would print on its
        // default paper instead.
        if (const QString e = paperError(info, layout); !e.isEmpty()) {
            *error = e;
            return false;
        }
        printer.setPrinterName(target.printerName);
    }
    printer.setDocName(QStringLiteral("Tesmark"));
    // Size and orientation one by one: a whole layout is refused by a
    // printer whose reach does not cover the paper's edges.
    printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    printer.setFullPage(true);
    // The layout is read back, because the printer may quietly change the size, the orientation or
    // the full-page mode it was given.
    const QPageLayout taken = printer.pageLayout();
    if (!samePaper(taken.pageSize().size(QPageSize::Millimeter),
                   layout.pageSize().size(QPageSize::Millimeter))
        || taken.orientation() != layout.orientation() || !printer.fullPage()) {
        *error = cannotTakePaper(target.printerName, layout);
        return false;
    }
    // Copies are already expanded in sheets, so the printer must not repeat them.
    printer.setCopyCount(1);
    if (!pdf) {
        // Qt's print engine for CUPS passes these on with the job, as its
        // own print dialog does with a printer's properties.
        const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        // Only a printer job gets these options; the PDF path has none.
        printer.printEngine()->setProperty(cupsOptions, jobOptions(layout, target.settings));
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = target.outputFile.isEmpty()
                     ? QStringLiteral("无法打开打印机“%1”。").arg(target.printerName)
                     : cannotWrite(target.outputFile);
        return false;
    }
    // Printer dots per millimetre; at 1200 dpi this is about 47.24.
    const double dotsPerMm = printer.resolution() / 25.4;
    // The form's picture is a guide on the screen: the paper has the form.
    const RenderOptions options{false};
    // A long run of pages from a data set reads its rows on another thread
    // while this one draws.
    std::unique_ptr<PagesAhead> ahead;
    if (PagesAhead::suits(r, sheets))
        ahead = std::make_unique<PagesAhead>(r, sheets);
    for (int i = 0; i < sheets.size(); ++i) {
        const int page = sheets.at(i);
        // Sheets outside the prepared pages are skipped without drawing.
        if (page < 0 || page >= r.pageCount())
            continue;
        // On the first sheet, the page that begin opened is used; each later sheet starts a new
        // page.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            *error = pdf ? cannotWrite(target.outputFile)
                         : QStringLiteral("打印第 %1 页时出错。").arg(page + 1);
            return false;
        }
        // A page's texts are made as it is drawn: a job holds a few pages.
        const QStringList texts = ahead ? ahead->take(page) : r.page(page);
        renderPage(painter, r.layout, &texts, dotsPerMm, options);
    }
    // A painter that ended cleanly can still leave the printer in an error state, so both are
    // checked.
    const bool ended = painter.end() && printer.printerState() != QPrinter::Error;
    if (pdf) {
        // The temporary is checked before it replaces the target, so a failed write leaves any
        // earlier file in place.
        if (!ended || !isWholePdf(pdf->temporaryPath())) {
            *error = cannotWrite(target.outputFile);
            return false;
        }
        if (!pdf->replaceTarget()) {
            *error = cannotWrite(target.outputFile) + QLatin1Char('\n') + pdf->errorString();
            return false;
        }
    } else if (!ended) {
        *error = QStringLiteral("打印没有完成。");
        return false;
    }
    return true;
}

// ---- a printer's own settings ---------------------------------------------

namespace {

// Tries UTF-8 first and falls back to Latin-1 when the bytes are not valid UTF-8.
QString decodePpdLine(const QByteArray &line)
{
    // Texts are UTF-8 in current descriptions, Latin-1 in old ones.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

} // namespace

// Parses a PPD line by line. The captures are the main keyword, the option, the text after "/",
// and the value after ":". An OpenUI line starts an option; choice lines with the same keyword add
// to it until CloseUI. Default lines give each option's default, and language-prefixed lines
// translate it. For language "zh_CN" the base is "zh", so an exact match ranks 2, a base match 1,
// and any other language is ignored.
QVector<PrinterOption> readPrinterOptions(const QByteArray &ppd, const QString &language)
{
    // "*Keyword Option/Text: Value"; a quoted value may run over several lines.
    static const QRegularExpression statement(
        QStringLiteral("^\\*([^\\s:%][^\\s:]*)(?:\\s+([^:/]+?))?(?:/([^:]*))?\\s*(?::\\s*(.*))?$"));
    const QString baseLanguage = language.section(QLatin1Char('_'), 0, 0);
    QVector<PrinterOption> options;
    QHash<QString, int> index;
    QHash<QString, QString> defaults;
    // Translations by option ("InputSlot") or choice ("InputSlot\nTray2"),
    // with how closely their language matched.
    QHash<QString, QPair<int, QString>> texts;
    int current = -1; // the option being read; -2 inside one left out
    bool inQuote = false;
    // Lines may end in CRLF; the trailing CR is removed.
    for (QByteArray raw : ppd.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Inside a multi-line quoted value, lines are skipped until one containing a quote closes
        // it.
        if (inQuote) {
            inQuote = !raw.contains('"');
            continue;
        }
        const QRegularExpressionMatch m = statement.match(decodePpdLine(raw));
        if (!m.hasMatch())
            continue;
        const QString main = m.captured(1);
        const QString option = m.captured(2).trimmed();
        const QString text = m.captured(3).trimmed();
        const QString value = m.captured(4).trimmed();
        // A value that opens a quote without closing it carries on over the following lines.
        if (value.startsWith(QLatin1Char('"')) && value.count(QLatin1Char('"')) == 1)
            inQuote = true;

        if (main == QLatin1String("OpenUI") || main == QLatin1String("JCLOpenUI")) {
            const QString key = option.startsWith(QLatin1Char('*')) ? option.mid(1) : option;
            // Paper size options, empty keys and repeated OpenUI keys are left out; current -2
            // makes their choice lines belong to no option.
            if (key.isEmpty() || key == QLatin1String("PageSize")
                || key == QLatin1String("PageRegion") || index.contains(key)) {
                current = -2;
                continue;
            }
            current = options.size();
            index.insert(key, current);
            options.append({key, text.isEmpty() ? key : text, QString(), {}});
        } else if (main == QLatin1String("CloseUI") || main == QLatin1String("JCLCloseUI")) {
            current = -1;
        } else if (main.startsWith(QLatin1String("Default")) && option.isEmpty()) {
            // "*DefaultInputSlot: Tray2" stores "Tray2" under "InputSlot"; mid(7) strips
            // "Default".
            defaults.insert(main.mid(7), value);
        } else if (const int dot = main.indexOf(QLatin1Char('.')); dot > 0) {
            const QString lang = main.left(dot);
            const int rank = lang == language ? 2 : lang == baseLanguage ? 1 : 0;
            if (rank == 0 || option.isEmpty() || text.isEmpty())
                continue;
            const QString what = main.mid(dot + 1);
            // "*zh_CN.Translation InputSlot/Text" translates the option name; "*zh_CN.InputSlot
            // Tray2/Text" translates the choice under the key "InputSlot\nTray2".
            const QString key =
                what == QLatin1String("Translation") ? option : what + QLatin1Char('\n') + option;
            // A missing key reads as rank 0, so any match is stored. A higher rank replaces a
            // lower one, and among equal ranks the first is kept.
            if (texts.value(key).first < rank)
                texts.insert(key, {rank, text});
        } else if (current >= 0 && main == options.at(current).key && !option.isEmpty()) {
            options[current].choices.append({option, text.isEmpty() ? option : text});
        }
    }

    QVector<PrinterOption> result;
    // Options without choices are dropped. The default falls back to the first choice when no
    // Default line names an existing choice.
    for (PrinterOption o : options) {
        if (o.choices.isEmpty())
            continue;
        if (const auto t = texts.value(o.key); t.first > 0)
            o.text = t.second;
        o.defaultChoice = o.choices.first().first;
        for (auto &c : o.choices) {
            if (c.first == defaults.value(o.key))
                o.defaultChoice = c.first;
            if (const auto t = texts.value(o.key + QLatin1Char('\n') + c.first); t.first > 0)
                c.second = t.second;
        }
        result.append(o);
    }
    return result;
}

bool printerOptions(const QString &printer, QVector<PrinterOption> *options, QString *error)
{
    // The description comes from the print system's own library, which
    // Qt's printing has loaded already; building needs none of it.
    using GetPpd = const char *(*)(const char *);
    // Resolved once, from libcups major version 2, at run time; when that fails, getPpd is null
    // and the printer's properties cannot be read.
    static const auto getPpd =
        reinterpret_cast<GetPpd>(QLibrary::resolve(QStringLiteral("cups"), 2, "cupsGetPPD"));
    const char *path = getPpd ? getPpd(printer.toLocal8Bit().constData()) : nullptr;
    if (!path) {
        *error = QStringLiteral("无法读取打印机“%1”的属性。").arg(printer);
        return false;
    }
    // A copy made for us: read and removed.
    QFile file(QString::fromLocal8Bit(path));
    const bool opened = file.open(QIODevice::ReadOnly);
    // At most limits::maxFileBytes are read; the temporary copy is removed whether or not it
    // opened.
    const QByteArray ppd = opened ? file.read(limits::maxFileBytes) : QByteArray();
    file.close();
    file.remove();
    if (!opened) {
        *error = QStringLiteral("无法读取打印机“%1”的属性。").arg(printer);
        return false;
    }
    *options = readPrinterOptions(ppd, QStringLiteral("zh_CN"));
    if (options->isEmpty()) {
        *error = QStringLiteral("打印机“%1”没有可以设置的属性。").arg(printer);
        return false;
    }
    return true;
}

namespace {
// 确定 and 取消, wired to the dialog's own accept (with its checks) and reject.
void wireOkCancel(QDialog *dialog, QDialogButtonBox *buttons)
{
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}
} // namespace

// One combo box per option, showing each choice's text with its key as the item data. A start
// setting replaces the default only when the box has that choice. m_boxes follows the order of
// options, which settings() relies on to pair them by index.
PrinterPropertiesDialog::PrinterPropertiesDialog(const QString &printer,
                                                 const QVector<PrinterOption> &options,
                                                 const PrinterSettings &start, QWidget *parent)
    : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("PrinterPropertiesDialog"));
    setWindowTitle(QStringLiteral("打印机属性"));

    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    for (const PrinterOption &o : options) {
        auto *box = new QComboBox(content);
        box->setObjectName(QStringLiteral("cb") + o.key);
        for (const auto &c : o.choices)
            box->addItem(c.second, c.first);
        QString chosen = o.defaultChoice;
        for (const auto &s : start) {
            if (s.first == o.key && box->findData(s.second) >= 0)
                chosen = s.second;
        }
        box->setCurrentIndex(qMax(0, box->findData(chosen)));
        form->addRow(o.text + QStringLiteral("："), box);
        m_boxes.append(box);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    wireOkCancel(this, buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("打印机：%1").arg(printer), this));
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

// Only choices that differ from the option's default are returned, so an untouched dialog yields
// no settings, and the job then keeps the printer's defaults.
PrinterSettings PrinterPropertiesDialog::settings() const
{
    PrinterSettings s;
    for (int i = 0; i < m_options.size(); ++i) {
        const QString chosen = m_boxes.at(i)->currentData().toString();
        if (chosen != m_options.at(i).defaultChoice)
            s.append({m_options.at(i).key, chosen});
    }
    return s;
}

namespace {
PrintDialogHook &dialogHook()
{
    // A function-local static, so the hook exists before first use; an empty hook means the real
    // dialog is shown.
    static PrintDialogHook h;
    return h;
}
} // namespace

void setPrintDialogHook(PrintDialogHook hook) { dialogHook() = std::move(hook); }

// An empty result means the choice can be printed. The target check comes first; page errors reuse
// selectPages' message.
QString choiceError(const PrintChoice &choice, int currentPage, int pageCount)
{
    if (choice.target.isNull())
        return QStringLiteral("请选择打印机或输出文件。");
    QVector<int> pages;
    QString error;
    selectPages(choice, currentPage, pageCount, &pages, &error);
    return error;
}

// With a hook, a copy is edited, and choice changes only when the hook accepts and the checks
// pass. Without one, the modal PrintDialog decides. False means the user cancelled or the choice
// was refused.
bool askPrintChoice(PrintChoice &choice, int currentPage, int pageCount, QWidget *parent)
{
    if (dialogHook()) {
        PrintChoice answer = choice;
        if (!dialogHook()(answer))
            return false;
        // The same checks as the dialog's OK button.
        const QString error = choiceError(answer, currentPage, pageCount);
        if (!error.isEmpty()) {
            ui::showMessage(error, parent);
            return false;
        }
        choice = answer;
        return true;
    }
    PrintDialog dialog(choice, currentPage, pageCount, parent);
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

// ---- the dialog ----------------------------------------------------------

PrintDialog::PrintDialog(const PrintChoice &start, int currentPage, int pageCount, QWidget *parent)
    : QDialog(parent), m_currentPage(currentPage), m_pageCount(pageCount),
      m_ui(std::make_unique<Ui::PrintDialog>())
{
    // The signals are connected only after the start state is set, so the setCurrentIndex calls
    // below do not clear the start settings.
    m_ui->setupUi(this);
    wireOkCancel(this, m_ui->buttons);
    QComboBox *printer = m_ui->cbPrinter;
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        printer->addItem(name, name);
    // The PDF entry carries empty data; an empty current data is how updateEnabled, choice and
    // showProperties detect PDF output.
    printer->addItem(QStringLiteral("PDF 文件"), QString());
    m_ui->edFile->setText(start.target.outputFile);
    // An output file selects PDF. Otherwise the named printer is selected and keeps its settings;
    // an unknown name leaves the first entry selected and drops them.
    if (!start.target.outputFile.isEmpty()) {
        printer->setCurrentIndex(printer->count() - 1);
    } else if (int i = printer->findData(start.target.printerName); i >= 0) {
        printer->setCurrentIndex(i);
        m_settings = start.target.settings;
    }
    m_ui->edPages->setText(start.pageRange);
    if (start.currentPage)
        m_ui->rbCurrent->setChecked(true);
    else if (!start.pageRange.isEmpty())
        m_ui->rbPages->setChecked(true);
    else
        m_ui->rbAll->setChecked(true);
    m_ui->spCopies->setValue(qMax(1, start.copies));
    m_ui->chCollate->setChecked(start.collate);
    m_ui->chReverse->setChecked(start.reverse);

    // Settings belong to the printer they were chosen for, so changing the printer clears them.
    connect(printer, &QComboBox::currentIndexChanged, this, [this] {
        // Settings belong to the printer they were chosen for.
        m_settings.clear();
        updateEnabled();
    });
    connect(m_ui->rbPages, &QRadioButton::toggled, this, &PrintDialog::updateEnabled);
    connect(m_ui->btnBrowse, &QPushButton::clicked, this, &PrintDialog::browseFile);
    connect(m_ui->btnProperties, &QPushButton::clicked, this, &PrintDialog::showProperties);
    updateEnabled();
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::showProperties()
{
    // Does nothing for PDF output, whose button updateEnabled disables anyway.
    const QString printer = m_ui->cbPrinter->currentData().toString();
    if (printer.isEmpty())
        return;
    QVector<PrinterOption> options;
    QString error;
    if (!printerOptions(printer, &options, &error)) {
        ui::showMessage(error, this);
        return;
    }
    PrinterPropertiesDialog dialog(printer, options, m_settings, this);
    // Cancelling the properties dialog keeps the earlier settings.
    if (ui::execDialog(&dialog) == QDialog::Accepted)
        m_settings = dialog.settings();
}

void PrintDialog::updateEnabled()
{
    const bool pdf = m_ui->cbPrinter->currentData().toString().isEmpty();
    m_ui->btnProperties->setEnabled(!pdf);
    m_ui->edFile->setEnabled(pdf);
    m_ui->btnBrowse->setEnabled(pdf);
    m_ui->edPages->setEnabled(m_ui->rbPages->isChecked());
}

void PrintDialog::browseFile()
{
    QString file = ui::getSaveFileName(this, QStringLiteral("打印到文件"), QString(),
                                       m_ui->edFile->text(), QStringLiteral("PDF文件(*.pdf)"));
    if (file.isEmpty())
        return;
    // ".pdf" is added only when the chosen name has no suffix at all.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    m_ui->edFile->setText(file);
}

PrintChoice PrintDialog::choice() const
{
    PrintChoice c;
    const QString printer = m_ui->cbPrinter->currentData().toString();
    if (printer.isEmpty()) {
        c.target.outputFile = m_ui->edFile->text().trimmed();
    } else {
        c.target.printerName = printer;
        c.target.settings = m_settings;
    }
    // The page range is passed on only when its radio button is checked, so hidden text in the
    // field is ignored.
    c.currentPage = m_ui->rbCurrent->isChecked();
    if (m_ui->rbPages->isChecked())
        c.pageRange = m_ui->edPages->text();
    c.copies = m_ui->spCopies->value();
    c.collate = m_ui->chCollate->isChecked();
    c.reverse = m_ui->chReverse->isChecked();
    return c;
}

void PrintDialog::accept()
{
    const PrintChoice c = choice();
    // A blank range with "pages" checked is refused here, because choiceError alone would read a
    // blank range as all pages.
    const QString error = m_ui->rbPages->isChecked() && c.pageRange.trimmed().isEmpty()
                              ? QStringLiteral("请输入页码范围。")
                              : choiceError(c, m_currentPage, m_pageCount);
    if (!error.isEmpty()) {
        ui::showMessage(error, this);
        return;
    }
    QDialog::accept();
}

} // namespace report
