/*
 * Turns the text of a printer description (PPD) into the options its OpenUI/JCLOpenUI groups
 * declare, each with its choices, default choice and translated texts. A single pattern splits
 * each statement into keyword, option, text and value. A quoted value left open on one line makes
 * the following lines be skipped until one holds a quote. The first pass collects options in order
 * and keeps defaults and translations in hashes; the second pass merges them and drops options
 * that have no choices.
 */
#include "reportmodel/PrinterOptions.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace report {

namespace {

// Tries strict UTF-8 first; any decoding error makes the whole line be read again as Latin-1,
// which accepts every byte.
QString decodePpdLine(const QByteArray &line)
{
    // Texts are UTF-8 in current descriptions, Latin-1 in old ones.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

} // namespace

QVector<PrinterOption> readPrinterOptions(const QByteArray &ppd, const QString &language)
{
    // "*Keyword Option/Text: Value"; a quoted value may run over several lines.
    static const QRegularExpression statement(
        QStringLiteral("^\\*([^\\s:%][^\\s:]*)(?:\\s+([^:/]+?))?(?:/([^:]*))?\\s*(?::\\s*(.*))?$"));
    // "zh_CN" gives "zh", so a translation for the base language still counts, ranked below an
    // exact match.
    const QString baseLanguage = language.section(QLatin1Char('_'), 0, 0);
    QVector<PrinterOption> options;
    QHash<QString, int> index;
    QHash<QString, QString> defaults;
    // Translations by option ("InputSlot") or choice ("InputSlot\nTray2"),
    // with how closely their language matched.
    QHash<QString, QPair<int, QString>> texts;
    // -1 means between groups. Choice lines are taken only while current >= 0, so the choices of a
    // skipped or duplicate option are ignored.
    int current = -1; // the option being read; -2 inside one left out
    bool inQuote = false;
    for (QByteArray raw : ppd.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Lines inside a multi-line quoted value are never parsed as statements; the line that
        // holds the closing quote is skipped too.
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
        // A value that opens a quote but does not close it on the same line.
        if (value.startsWith(QLatin1Char('"')) && value.count(QLatin1Char('"')) == 1)
            inQuote = true;

        if (main == QLatin1String("OpenUI") || main == QLatin1String("JCLOpenUI")) {
            const QString key = option.startsWith(QLatin1Char('*')) ? option.mid(1) : option;
            // The paper size belongs to the template. For a key seen twice, the first group wins.
            if (key.isEmpty() || key == QLatin1String("PageSize")
                || key == QLatin1String("PageRegion") || index.contains(key)) {
                current = -2;
                continue;
            }
            current = int(options.size());
            index.insert(key, current);
            options.append({key, text.isEmpty() ? key : text, QString(), {}});
        } else if (main == QLatin1String("CloseUI") || main == QLatin1String("JCLCloseUI")) {
            current = -1;
        } else if (main.startsWith(QLatin1String("Default")) && option.isEmpty()) {
            // "*DefaultInputSlot: Tray1" stores "Tray1" under "InputSlot"; mid(7) drops "Default".
            defaults.insert(main.mid(7), value);
        } else if (const qsizetype dot = main.indexOf(QLatin1Char('.')); dot > 0) {
            const QString lang = main.left(dot);
            // For language "zh_CN": "zh_CN.Translation" ranks 2, "zh.Translation" ranks 1, and any
            // other language is ignored.
            const int rank = lang == language ? 2 : lang == baseLanguage ? 1 : 0;
            if (rank == 0 || option.isEmpty() || text.isEmpty())
                continue;
            const QString what = main.mid(dot + 1);
            // "zh_CN.Translation InputSlot/…" is stored under "InputSlot"; "zh_CN.InputSlot
            // Tray2/…" under "InputSlot\nTray2".
            const QString key =
                what == QLatin1String("Translation") ? option : what + QLatin1Char('\n') + option;
            // A missing key reads as rank 0. Only a higher rank replaces a text, so among equal
            // ranks the first one stays.
            if (texts.value(key).first < rank)
                texts.insert(key, {rank, text});
        } else if (current >= 0 && main == options.at(current).key && !option.isEmpty()) {
            options[current].choices.append({option, text.isEmpty() ? option : text});
        }
    }

    QVector<PrinterOption> result;
    for (PrinterOption o : options) {
        if (o.choices.isEmpty())
            continue;
        if (const auto t = texts.value(o.key); t.first > 0)
            o.text = t.second;
        // The first choice is the fallback when there is no Default statement or its value names
        // no choice.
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

} // namespace report
