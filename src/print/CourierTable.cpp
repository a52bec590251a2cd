/*
 * Holds the fixed table of 23 courier forms and looks a row up by its caption. The table is a
 * namespace-scope constant, so pointers to its rows stay valid for the whole run; the menu
 * handlers keep such pointers. Each row gives a caption, three menu item definitions, the names
 * its single and batch prints stamp, a template path and the column set of its single print. All
 * strings are UTF-8 and become QString only when an accessor is called.
 */
#include "print/CourierTable.h"

namespace print {

namespace {
using FS = FieldSet;

// Rows 2 and 11, 6 and 12 ... share a courier name yet keep their own form,
// and row 1's batch print stamps another name than its single print.
// clang-format off
const CourierTable kTable = {{
    {"申通", {"N20", "申通快递单打印"}, {"N17", "申通批量打印"}, {"N13", "申通快递单编辑"},
     "申通快递", "申通E物流", "report/st.rmf", FS::BasicFieldSet},
    {"顺丰", {"N21", "顺丰快递单打印"}, {"N18", "顺丰批量打印"}, {"N45", "顺丰快递单编辑"},
     "顺丰速运", "顺丰速运", "report/sf.rmf", FS::SenderCityFieldSet},
    {"一统快递", {"N22", "一统快递单打印"}, {"N23", "一统快递单批量打印"},
     {"N46", "一统快递单编辑"}, "一统快递", "一统快递", "report/ytkd.rmf",
     FS::SenderCityFieldSet},
    {"天天快递", {"N26", "天天快递打印"}, {"N27", "天天快递批量打印"}, {"N47", "天天快递编辑"},
     "天天快递", "天天快递", "report/ttkd.rmf", FS::SenderCityFieldSet},
    // The edit item bears the caption of the print item.
    {"邮政包裹快递", {"N28", "邮政包裹快递打印"}, {"N29", "邮政包裹快递批量打印"},
     {"N48", "邮政包裹快递打印"}, "邮政包裹快递", "邮政包裹快递", "report/yzbgkd.rmf",
     FS::PostcodeFieldSet},
    {"韵达快递", {"N30", "韵达快递打印"}, {"N31", "韵达快递批量打印"}, {"N49", "韵达快递编辑"},
     "韵达快运", "韵达快运", "report/ydkd.rmf", FS::PostcodeFieldSet},
    {"UPS快递", {"UPS1", "UPS快递打印"}, {"UPS2", "UPS快递批量打印"}, {"UPS3", "UPS快递编辑"},
     "UPS快递", "UPS快递", "report/ups.rmf", FS::PostcodeFieldSet},
    {"申通淘宝版快递", {"N32", "申通淘宝版快递打印"}, {"N33", "申通淘宝版快递批量打印"},
     {"N52", "申通淘宝版快递编辑"}, "申通E物流", "申通E物流", "report/sttbb.rmf",
     FS::PostcodeFieldSet},
    {"汇通09快递", {"N091", "汇通09快递打印"}, {"N092", "汇通09快递批量打印"},
     {"N093", "汇通09快递编辑"}, "汇通快运", "汇通快运", "report/htkd09.rmf",
     FS::PostcodeFieldSet},
    {"圆通快递1003", {"N10031", "圆通快递1003打印"}, {"N10032", "圆通快递1003批量打印"},
     {"N10033", "圆通快递1003编辑"}, "圆通速递", "圆通速递", "report/ytkd1003.rmf",
     FS::PostcodeFieldSet},
    {"顺丰代收货款", {"N34", "顺丰代收货款打印"}, {"N35", "顺丰代收货款批量打印"},
     {"N53", "顺丰代收货款编辑"}, "顺丰速运", "顺丰速运", "report/sfds.rmf",
     FS::PostcodeFieldSet},
    {"韵达10快递", {"N101", "韵达10快递打印"}, {"N36", "韵达10快递批量打印"},
     {"N106", "韵达10快递编辑"}, "韵达快运", "韵达快运", "report/ydkd10.rmf",
     FS::PostcodeFieldSet},
    {"圆通物流10快递", {"N102", "圆通物流10快递打印"}, {"N103", "圆通物流10快递批量打印"},
     {"N107", "圆通物流10快递编辑"}, "圆通速递", "圆通速递", "report/yt10.rmf",
     FS::PostcodeFieldSet},
    {"中通快递", {"N38", "中通快递打印"}, {"N39", "中通快递批量打印"}, {"N54", "中通快递编辑"},
     "中通速递", "中通速递", "report/zt09.rmf", FS::PostcodeFieldSet},
    {"宅急送快递", {"N40", "宅急送快递打印"}, {"N42", "宅急送快递批量打印"},
     {"N55", "宅急送快递编辑"}, "宅急送", "宅急送", "report/zjs10.rmf", FS::PostcodeFieldSet},
    {"宅急送代收货款快递", {"N43", "宅急送代收货款快递打印"},
     {"N44", "宅急送代收货款快递批量打印"}, {"N56", "宅急送代收货款快递编辑"}, "宅急送",
     "宅急送", "report/zjsds10.rmf", FS::PostcodeFieldSet},
    {"天天10快递", {"N104", "天天10快递打印"}, {"N105", "天天10快递批量打印"},
     {"N108", "天天10快递编辑"}, "天天快递", "天天快递", "report/tt10.rmf",
     FS::PostcodeFieldSet},
    {"EMS快递", {"EMS1", "EMS快递打印"}, {"EMS2", "EMS快递批量打印"}, {"EMS3", "EMS快递编辑"},
     "EMS", "EMS", "report/ems.rmf", FS::PostcodeFieldSet},
    {"CCES快递", {"CCES1", "CCES快递打印"}, {"CCES2", "CCES快递批量打印"},
     {"CCES3", "CCES快递编辑"}, "CCES", "CCES", "report/cces.rmf", FS::PostcodeFieldSet},
    {"全峰快递", {"N6", "全峰快递打印"}, {"N12", "全峰快递批量打印"}, {"N7", "全峰快递编辑"},
     "全峰快递", "全峰快递", "report/qf.rmf", FS::PostcodeFieldSet},
    {"龙邦快递", {"N8", "龙邦快递打印"}, {"N14", "龙邦快递批量打印"}, {"N11", "龙邦快递编辑"},
     "龙邦快递", "龙邦快递", "report/lb.rmf", FS::PostcodeFieldSet},
    {"优速快递", {"N24", "优速快递打印"}, {"N37", "优速快递批量打印"}, {"N25", "优速快递编辑"},
     "优速快递", "优速快递", "report/ys.rmf", FS::PostcodeFieldSet},
    {"联昊通速递", {"N50", "联昊通速递打印"}, {"N41", "联昊通速递批量打印"},
     {"N57", "联昊通速递编辑"}, "联昊快递", "联昊快递", "report/wl.rmf", FS::PostcodeFieldSet},
}};
// clang-format on
} // namespace

// Returns the same array each time. Its positions 0 to 22 are the menu positions, so the index of
// a row is also the index of its items.
const CourierTable &courierTable() { return kTable; }

// A linear scan in table order in which the first match wins. The table's captions are all
// different, so at most one row can match. Each comparison converts the row's UTF-8 caption first.
const CourierProfile *courierByCaption(const QString &text)
{
    // Exact: no trimming, case counts.
    for (const CourierProfile &c : kTable)
        if (c.captionText() == text)
            return &c;
    // Null for text that names no row, such as the "无" entry of the default-courier box or an
    // empty setting. The automatic print then does nothing.
    return nullptr;
}

} // namespace print
