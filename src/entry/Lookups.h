#pragma once
// The searches behind the look-up boxes of the general entry page: names
// and regions by the beginning of their text or pinyin initials, the
// address-book row of a name, and the narrowing of city and district lists
// to a province. The typed text always travels as a bound LIKE pattern, so
// no character of it can change the statement; "%" and "_" still act as
// wildcards and letter case does not count.
#include "waybill/AddressBooks.h"

#include <QHash>
#include <QString>

#include <optional>

namespace db {
class Query;
}

namespace entry {

// The pattern of a typed text: the text followed by "%", "%%" for none.
QString typedPattern(const QString &text);

// The first four GBK bytes of a province box's text (two Chinese
// characters); a character that would be cut in half is left out.
QString provincePrefix(const QString &province);

// Opens q on the rows of table whose selectField or tbyhm begins with text.
void openNameLookup(db::Query &q, const QString &table, const QString &selectField,
                    const QString &text);

// Opens q on the regions whose selectField or tbyhm begins with text and
// whose bz contains regionKey.
void openRegionLookup(db::Query &q, const QString &selectField, const QString &text,
                      const QString &regionKey);

// Opens q on the regions whose bz begins with the province's prefix, in
// the order of entry.
void openProvinceRegions(db::Query &q, const QString &province);

// The address-book row of a name belongs to the waybill module.
using waybill::readBookRow;

} // namespace entry
