#pragma once
// The 23 courier forms the program prints on: for each, its caption as a
// default courier, its three menu items, the courier names its prints
// stamp, its template file and the staging columns of its single print.
#include "waybill/Columns.h"

#include <QString>

#include <array>

namespace print {

// Which staging columns a print fills (27, 29 or 31 of them).
using FieldSet = waybill::FieldSet;

struct MenuItemDef {
    const char *name;    // the item's objectName
    const char *caption; // UTF-8
};

struct CourierProfile {
    const char *caption;      // entry of the default-courier box
    MenuItemDef singleItem;   // under 报表预览 of ViewMenu1
    MenuItemDef batchItem;    // under 报表预览 of spSkinPopupMenu2
    MenuItemDef editItem;     // under 报表自定义 of ViewMenu1
    const char *singleName;   // stamped by a single print
    const char *batchName;    // stamped by a batch print
    const char *templateFile; // relative to the program's folder
    FieldSet singleSet;

    QString captionText() const { return QString::fromUtf8(caption); }
    QString singleCourierName() const { return QString::fromUtf8(singleName); }
    QString batchCourierName() const { return QString::fromUtf8(batchName); }
    QString templatePath() const { return QString::fromUtf8(templateFile); }
};

constexpr int CourierCount = 23;
using CourierTable = std::array<CourierProfile, CourierCount>;

// The table, in the order of the menus and of the default-courier box.
const CourierTable &courierTable();

// The row whose caption equals text exactly; null when none does.
const CourierProfile *courierByCaption(const QString &text);

} // namespace print
