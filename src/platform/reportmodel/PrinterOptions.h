#pragma once
// A printer's own settings as its description (PPD) offers them. Asking
// the print system for a printer's description is ReportPrint's.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

namespace report {

// One setting a printer's driver offers (paper source, resolution, ...).
struct PrinterOption {
    QString key, text;
    QString defaultChoice;
    QVector<QPair<QString, QString>> choices; // keyword, text
};

// The settings a printer description (PPD) offers, with the texts of
// language ("zh_CN") where it has them. The paper size is left out: it is
// the template's.
QVector<PrinterOption> readPrinterOptions(const QByteArray &ppd, const QString &language);

} // namespace report
