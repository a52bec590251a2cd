/*
 * Loads and saves the eleven text settings of TGlobal through one table that pairs each ini key
 * with its default and the member it fills, so reading and writing walk the same list in the same
 * order. The global pointer starts null until setGlobal is called.
 */
#include "app/Global.h"

#include "core/AppConfig.h"
#include "core/ProfileFile.h"

namespace app {

namespace {

TGlobal *g_global = nullptr;

// One setting: its key name, its default as UTF-8 text, and a pointer to the TGlobal member that
// holds it, so one loop can fill or write any member.
struct Key {
    const char *name;
    const char *def;
    QString TGlobal::*field;
};

// Read and written in this order.
const Key kKeys[] = {
    {"str_dcwl", "申通09", &TGlobal::str_dcwl},
    {"str_dcdp", "", &TGlobal::str_dcdp},
    {"str_updy", "打印发货单之后", &TGlobal::str_updy},
    {"str_jc", "1", &TGlobal::str_jc},
    {"str_cjys", "1", &TGlobal::str_cjys},
    {"cbdpxz", "1", &TGlobal::cbdpxz},
    {"str_mykd", "申通批量打印", &TGlobal::str_mykd},
    {"str_myfhd", "A4简明多单据批量打印", &TGlobal::str_myfhd},
    {"str_dylx", "1", &TGlobal::str_dylx},
    {"str_exepath", "", &TGlobal::str_exepath},
    {"str_zdkd", "申通", &TGlobal::str_zdkd},
};

} // namespace

TGlobal::TGlobal() : TGlobal(core::iniPath()) {}

TGlobal::TGlobal(QString path) : iniPath(std::move(path)) { LoadSettings(); }

void TGlobal::LoadSettings()
{
    const core::ProfileFile ini(iniPath);
    // A key that the file lacks takes the table's default, so every member has a value after
    // loading.
    for (const Key &k : kKeys)
        this->*k.field = ini.readString(QStringLiteral("judge"), QString::fromLatin1(k.name),
                                        QString::fromUtf8(k.def));
}

void TGlobal::SaveSettings()
{
    core::ProfileFile ini(iniPath);
    for (const Key &k : kKeys)
        ini.writeString(QStringLiteral("Judge"), QString::fromLatin1(k.name), this->*k.field);
    ini.save();
}

TGlobal *global() { return g_global; }
void setGlobal(TGlobal *g) { g_global = g; }

} // namespace app
