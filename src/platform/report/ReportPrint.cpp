#include "report/ReportPrint.h"

#include "core/SafeFile.h"
#include "report/ReportRender.h"
#include "ui/Dialogs.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>
#include <set>

namespace report {

QString defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool parsePageRange(const QString &text, int pageCount, QVector<int> *pages)
{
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
        if (from < 1 || to < 1)
            return false;
        if (from > to)
            std::swap(from, to);
        for (int p = from; p <= qMin(to, pageCount); ++p)
            chosen.insert(p - 1);
    }
    pages->clear();
    for (int p : chosen)
        pages->append(p);
    return !pages->isEmpty();
}

bool selectPages(const PrintChoice &choice, int currentPage, int pageCount, QVector<int> *pages,
                 QString *error)
{
    pages->clear();
    if (choice.currentPage) {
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
    file.seek(qMax<qint64>(0, file.size() - 64));
    static const QRegularExpression trailer(
        QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch m = trailer.match(QString::fromLatin1(file.readAll()));
    if (!m.hasMatch())
        return false;
    const qint64 xref = m.captured(1).toLongLong();
    return xref > 0 && xref < file.size() && file.seek(xref) && file.read(4) == "xref";
}

} // namespace

bool printSheets(const PreparedReport &r, const QVector<int> &sheets, const PrintTarget &target,
                 QString *error)
{
    if (sheets.isEmpty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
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
        if (target.printerName.isEmpty()
            || QPrinterInfo::printerInfo(target.printerName).isNull()) {
            *error = QStringLiteral("找不到打印机“%1”。").arg(target.printerName);
            return false;
        }
        printer.setPrinterName(target.printerName);
    }
    printer.setDocName(QStringLiteral("Tesmark"));
    printer.setFullPage(true);
    printer.setPageLayout(r.layout.page.pageLayout());
    printer.setCopyCount(1);

    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = target.outputFile.isEmpty()
            ? QStringLiteral("无法打开打印机“%1”。").arg(target.printerName)
            : cannotWrite(target.outputFile);
        return false;
    }
    const double dotsPerMm = printer.resolution() / 25.4;
    const RenderOptions options{r.layout.form.print};
    for (int i = 0; i < sheets.size(); ++i) {
        const int page = sheets.at(i);
        if (page < 0 || page >= r.pages.size())
            continue;
        if (i > 0 && !printer.newPage()) {
            painter.end();
            *error = pdf ? cannotWrite(target.outputFile)
                         : QStringLiteral("打印第 %1 页时出错。").arg(page + 1);
            return false;
        }
        renderPage(painter, r.layout, &r.pages.at(page), dotsPerMm, options);
    }
    const bool ended = painter.end() && printer.printerState() != QPrinter::Error;
    if (pdf) {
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

namespace {
PrintDialogHook &dialogHook()
{
    static PrintDialogHook h;
    return h;
}
} // namespace

void setPrintDialogHook(PrintDialogHook hook) { dialogHook() = std::move(hook); }

QString choiceError(const PrintChoice &choice, int currentPage, int pageCount)
{
    if (choice.target.isNull())
        return QStringLiteral("请选择打印机或输出文件。");
    QVector<int> pages;
    QString error;
    selectPages(choice, currentPage, pageCount, &pages, &error);
    return error;
}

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

PrintDialog::PrintDialog(const PrintChoice &start, int currentPage, int pageCount,
                         QWidget *parent)
    : QDialog(parent), m_currentPage(currentPage), m_pageCount(pageCount)
{
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(QStringLiteral("打印"));

    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("cbPrinter"));
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        m_printer->addItem(name, name);
    m_printer->addItem(QStringLiteral("PDF 文件"), QString());
    m_file = new QLineEdit(start.target.outputFile, this);
    m_file->setObjectName(QStringLiteral("edFile"));
    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    if (!start.target.outputFile.isEmpty())
        m_printer->setCurrentIndex(m_printer->count() - 1);
    else if (int i = m_printer->findData(start.target.printerName); i >= 0)
        m_printer->setCurrentIndex(i);

    auto *printerBox = new QGroupBox(QStringLiteral("打印机"), this);
    auto *pf = new QFormLayout(printerBox);
    pf->addRow(QStringLiteral("名称："), m_printer);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);
    pf->addRow(QStringLiteral("文件："), fileRow);

    auto *rangeBox = new QGroupBox(QStringLiteral("页码范围"), this);
    m_all = new QRadioButton(QStringLiteral("全部"), rangeBox);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_current = new QRadioButton(QStringLiteral("当前页"), rangeBox);
    m_current->setObjectName(QStringLiteral("rbCurrent"));
    m_pages = new QRadioButton(QStringLiteral("页码："), rangeBox);
    m_pages->setObjectName(QStringLiteral("rbPages"));
    m_pageRange = new QLineEdit(start.pageRange, rangeBox);
    m_pageRange->setObjectName(QStringLiteral("edPages"));
    auto *rl = new QVBoxLayout(rangeBox);
    rl->addWidget(m_all);
    rl->addWidget(m_current);
    auto *pagesRow = new QHBoxLayout;
    pagesRow->addWidget(m_pages);
    pagesRow->addWidget(m_pageRange);
    rl->addLayout(pagesRow);
    rl->addWidget(new QLabel(QStringLiteral("输入页码和/或用逗号分隔的页码范围，例如：1,3,5-12"),
                             rangeBox));
    if (start.currentPage)
        m_current->setChecked(true);
    else if (!start.pageRange.isEmpty())
        m_pages->setChecked(true);
    else
        m_all->setChecked(true);

    auto *copiesBox = new QGroupBox(QStringLiteral("副本"), this);
    m_copies = new QSpinBox(copiesBox);
    m_copies->setObjectName(QStringLiteral("spCopies"));
    m_copies->setRange(1, 999);
    m_copies->setValue(qMax(1, start.copies));
    m_collate = new QCheckBox(QStringLiteral("逐份打印"), copiesBox);
    m_collate->setObjectName(QStringLiteral("chCollate"));
    m_collate->setChecked(start.collate);
    m_reverse = new QCheckBox(QStringLiteral("逆序打印"), copiesBox);
    m_reverse->setObjectName(QStringLiteral("chReverse"));
    m_reverse->setChecked(start.reverse);
    auto *cf = new QFormLayout(copiesBox);
    cf->addRow(QStringLiteral("份数："), m_copies);
    cf->addRow(m_collate);
    cf->addRow(m_reverse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    auto *row = new QHBoxLayout;
    row->addWidget(rangeBox);
    row->addWidget(copiesBox);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrintDialog::updateEnabled);
    connect(m_pages, &QRadioButton::toggled, this, &PrintDialog::updateEnabled);
    connect(browse, &QPushButton::clicked, this, &PrintDialog::browseFile);
    updateEnabled();
}

void PrintDialog::updateEnabled()
{
    const bool pdf = m_printer->currentData().toString().isEmpty();
    m_file->setEnabled(pdf);
    findChild<QPushButton *>(QStringLiteral("btnBrowse"))->setEnabled(pdf);
    m_pageRange->setEnabled(m_pages->isChecked());
}

void PrintDialog::browseFile()
{
    QString file = ui::getSaveFileName(this, QStringLiteral("打印到文件"), QString(),
                                       m_file->text(), QStringLiteral("PDF文件(*.pdf)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    m_file->setText(file);
}

PrintChoice PrintDialog::choice() const
{
    PrintChoice c;
    const QString printer = m_printer->currentData().toString();
    if (printer.isEmpty())
        c.target.outputFile = m_file->text().trimmed();
    else
        c.target.printerName = printer;
    c.currentPage = m_current->isChecked();
    if (m_pages->isChecked())
        c.pageRange = m_pageRange->text();
    c.copies = m_copies->value();
    c.collate = m_collate->isChecked();
    c.reverse = m_reverse->isChecked();
    return c;
}

void PrintDialog::accept()
{
    const PrintChoice c = choice();
    const QString error = m_pages->isChecked() && c.pageRange.trimmed().isEmpty()
        ? QStringLiteral("请输入页码范围。")
        : choiceError(c, m_currentPage, m_pageCount);
    if (!error.isEmpty()) {
        ui::showMessage(error, this);
        return;
    }
    QDialog::accept();
}

} // namespace report
