#pragma once
// The settings object: eleven text settings read from the ini file beside
// the program at start and written back when the program ends.
#include <QString>

namespace app {

class TGlobal {
public:
    TGlobal(); // computes the ini path, then LoadSettings
    explicit TGlobal(QString iniPath);

    void LoadSettings();
    // Throws core::AppError("Unable to write to <path>") when the file cannot
    // be written.
    void SaveSettings();

    QString iniPath;
    QString str_dcwl;
    QString str_dcdp;
    QString str_updy;
    QString str_jc;
    QString str_cjys;
    QString cbdpxz;
    QString str_mykd;
    QString str_myfhd;
    QString str_dylx;
    QString str_exepath;
    QString str_zdkd; // the default courier
};

// The one settings object, owned by the main block.
TGlobal *global();
void setGlobal(TGlobal *g);

} // namespace app
