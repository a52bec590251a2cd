#pragma once
// What the benchmarks share: a table of waybills as save-new writes them,
// and a benchmark main with an offscreen application.
#include "support/TestApp.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace benchsupport {

struct WaybillFill {
    int rows = 100000;
    int days = 730;    // entry dates spread over this many days up to today
    int senders = 50;  // mcdp "寄件人0" .. "寄件人<senders-1>"
    bool ticked = false;
};

// Inserts the waybills in one statement (serials 1..rows).
inline void fillWaybills(db::Connection &conn, const WaybillFill &f)
{
    db::Query q(&conn);
    q.sql().add(
        "insert into tb_ddb(hbxh,tbyhm,sfrxm,sfrdwmc,sfrdz,sfsf,sfsq,sfdq,sjh,dhhm,csmc,"
        "yzbm,qtsm,mcdp,kddh,ddh,fhnr,gmsl,weight,strkdfy,kdmc,sfdy,sfxz,dysj,sjcjrq,"
        "cjrq,dcjrq,qzbz,bz,mfbz,ys,cm,cpmc,cpxhgg,hh,sfth,tcmc,xsdj,ddzt,hjje,kdps,kdfy,"
        "zzk,ssfl,cppy,kdcbfy,ywy,mjfkfs,cpcbj,mjxz,zrealje,sffk,sffh,sfthth,sfhf,sfgb,"
        "sfck,xjjs,xyjs)"
        " with recursive n(i) as (select 1 union all select i+1 from n where i < :rows),"
        " d(i, day) as (select i, date('now', 'localtime', '-'||(i % :days)||' days')"
        "||' 00:00:00' from n)"
        " select i, '收件人'||i, '收件人'||i, '某某公司'||(i%97),"
        " '广东省深圳市南山区科技园'||i||'号', '广东省', '深圳市', '南山区',"
        " '138'||substr('0000000'||i,-8), '0755-'||substr('0000000'||i,-8), '深圳', '518000',"
        " '', '寄件人'||(i % :senders), 'KD'||substr('000000000'||i,-10), 'DD'||i, '衣服', 1,"
        " '1.5', '12', '', 0, :ticked, '', day, day, day,"
        " '','','','','','','','',0,'',0,'',0,'',0,0,'','',0,'','',0,'',0,"
        " '否','否','否','否','否','否','','' from d");
    q.paramByName("rows") = f.rows;
    q.paramByName("days") = f.days;
    q.paramByName("senders") = std::max(1, f.senders);
    q.paramByName("ticked") = f.ticked;
    q.execSQL();
}

// main() of a benchmark program that needs Qt's widgets; atEnd runs while
// the application still exists.
inline int benchMain(int argc, char **argv, const std::function<void()> &atEnd = {})
{
    testsupport::prepareEnvironment();
    testsupport::TestApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}

} // namespace benchsupport
