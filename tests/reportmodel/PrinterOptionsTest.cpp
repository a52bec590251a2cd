// A printer's own settings read from its description.
#include "reportmodel/PrinterOptions.h"

#include <gtest/gtest.h>

using namespace report;

TEST(PrinterProperties, DescriptionOptionsWithTheirChineseTexts)
{
    // The description mixes the cases being checked. One is a commented line that names an OpenUI.
    // Another is a quoted value spanning several lines, with a line inside it that looks like a
    // choice ("Fake"). There are translations for zh, zh_CN and zh_TW, and a default ("Gone") that
    // names no choice. The PageSize and PageRegion groups and a group with no choices are also
    // included, as are a JCL group and a title with the raw byte \xe9.
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\r\n"
                           "*% a comment: *OpenUI *Nothing: PickOne\n"
                           "*OpenUI *InputSlot/Paper Source: PickOne\n"
                           "*OrderDependency: 20 AnySetup *InputSlot\n"
                           "*DefaultInputSlot: Tray2\n"
                           "*InputSlot Tray1/Tray 1: \"<</MediaPosition 0>>setpagedevice\"\n"
                           "*InputSlot Tray2/Tray 2: \"<<\n"
                           "*InputSlot Fake/Inside the code: no choice\n"
                           "/MediaPosition 1>>setpagedevice\"\n"
                           "*End\n"
                           "*CloseUI: *InputSlot\n"
                           "*zh_CN.Translation InputSlot/纸张来源: \"\"\n"
                           "*zh.InputSlot Tray1/纸盒一: \"\"\n"
                           "*zh_CN.InputSlot Tray1/纸盒 1: \"\"\n"
                           "*zh_TW.InputSlot Tray2/紙匣 2: \"\"\n"
                           "*OpenUI *PageSize/Page Size: PickOne\n"
                           "*DefaultPageSize: A4\n"
                           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                           "*CloseUI: *PageSize\n"
                           "*OpenUI *PageRegion: PickOne\n"
                           "*PageRegion A4/A4: \"\"\n"
                           "*CloseUI: *PageRegion\n"
                           "*OpenUI *Duplex: PickOne\n"
                           "*DefaultDuplex: Gone\n"
                           "*Duplex None: \"\"\n"
                           "*Duplex DuplexNoTumble/Long Edge: \"\"\n"
                           "*CloseUI: *Duplex\n"
                           "*JCLOpenUI *JCLEconomode/Toner Saver: Boolean\n"
                           "*DefaultJCLEconomode: True\n"
                           "*JCLEconomode True/On: \"@PJL SET ECONOMODE=ON<0A>\"\n"
                           "*JCLEconomode False/Off: \"@PJL SET ECONOMODE=OFF<0A>\"\n"
                           "*JCLCloseUI: *JCLEconomode\n"
                           "*OpenUI *Empty/No Choices: PickOne\n"
                           "*CloseUI: *Empty\n"
                           "*OpenUI *MediaType/Papier \xe9paisseur: PickOne\n"
                           "*MediaType Plain/Normal: \"\"\n"
                           "*CloseUI: *MediaType\n";
    // Each option is flattened to key|text|default|choice=text,… so that a single comparison
    // checks order, texts and defaults together.
    QStringList got;
    for (const PrinterOption &o : readPrinterOptions(ppd, QStringLiteral("zh_CN"))) {
        QStringList choices;
        for (const auto &c : o.choices)
            choices << c.first + QLatin1Char('=') + c.second;
        got << QStringList{o.key, o.text, o.defaultChoice, choices.join(QLatin1Char(','))}.join(
            QLatin1Char('|'));
    }
    // The expected list shows what the reader keeps and how it falls back. PageSize, PageRegion
    // and the empty group are left out. The zh_CN text wins over the earlier zh text, and Tray2
    // keeps its English text because only zh_TW translates it. Duplex has no title, so its key
    // serves as text, and an unknown default falls back to the first choice. The JCL group is
    // kept. The \xe9 byte reads as é, so the title is not taken as strict UTF-8.
    EXPECT_EQ(got, (QStringList{
                       "InputSlot|纸张来源|Tray2|Tray1=纸盒 1,Tray2=Tray 2",
                       "Duplex|Duplex|None|None=None,DuplexNoTumble=Long Edge",
                       "JCLEconomode|Toner Saver|True|True=On,False=Off",
                       "MediaType|Papier épaisseur|Plain|Plain=Normal",
                   }));
    // Bytes that are not a description give an empty list rather than an error.
    EXPECT_TRUE(readPrinterOptions("not a description", QStringLiteral("zh_CN")).isEmpty());
}
