/*
 * Opens the queries behind the entry page's look-up boxes: name look-ups on a given table,
 * look-ups on tb_csmcb narrowed by a region key, and a province's regions. Each one sets its SQL
 * through app::setSql, binds its patterns and then opens the query.
 */
#include "entry/Lookups.h"

#include "app/DataModule.h"
#include "core/Gbk.h"
#include "db/Query.h"

namespace entry {

QString typedPattern(const QString &text)
{
    // Empty text gives "%%", which matches every row; "ab" gives "ab%", a prefix match.
    return text.isEmpty() ? QStringLiteral("%%") : text + QLatin1Char('%');
}

QString provincePrefix(const QString &province)
{
    // Keeps the leading characters of the province whose GBK encoding fits in 4 bytes, so two
    // Chinese characters: 广东省 gives 广东.
    QString prefix;
    int bytes = 0;
    for (int i = 0; i < province.size(); ++i) {
        // A surrogate pair is one character (GBK holds none: one '?').
        const int len = province.at(i).isHighSurrogate() && i + 1 < province.size() ? 2 : 1;
        const QString ch = province.mid(i, len);
        bytes += int(core::toGbk(ch).size());
        // A character that would go past 4 bytes is dropped whole, never split.
        if (bytes > 4)
            break;
        prefix += ch;
        // Skips the low half of a surrogate pair already taken.
        i += len - 1;
    }
    return prefix;
}

namespace {

// Matches the beginning of the initials column or of the name.
QString nameCondition(const QString &selectField)
{
    return selectField + QStringLiteral(" like :pat or tbyhm  like :pat");
}

} // namespace

void openNameLookup(db::Query &q, const QString &table, const QString &selectField,
                    const QString &text)
{
    app::setSql(q, {QStringLiteral("select * from ") + table + QStringLiteral(" where ")
                    + nameCondition(selectField)});
    q.paramByName(QStringLiteral("pat")).setAsString(typedPattern(text));
    q.open();
}

void openRegionLookup(db::Query &q, const QString &selectField, const QString &text,
                      const QString &regionKey)
{
    app::setSql(q, {QStringLiteral("select * from tb_csmcb where (") + nameCondition(selectField)
                    + QStringLiteral(") and bz  like :bz")});
    q.paramByName(QStringLiteral("pat")).setAsString(typedPattern(text));
    q.paramByName(QStringLiteral("bz"))
        .setAsString(QLatin1Char('%') + regionKey + QLatin1Char('%'));
    q.open();
}

void openProvinceRegions(db::Query &q, const QString &province)
{
    app::setSql(q, {QStringLiteral("select * from tb_csmcb where  bz like :bz  order by iid ")});
    q.paramByName(QStringLiteral("bz")).setAsString(provincePrefix(province) + QLatin1Char('%'));
    q.open();
}

} // namespace entry
