// Exporting a full sheet of waybills (65,535 rows x 16 columns) to an Excel
// workbook, beside writing the same cell texts to a plain file.
#include "export/GeneratedModel.h"
#include "export/GridExport.h"

#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = gridexport::MaxXlsDataRows;

const QStringList &captions()
{
    static const QStringList list{"收件人",     "快递名称",   "快递单号",       "打印否",
                                  "收货人地址", "收货人姓名", "收件人单位名称", "收件人手机",
                                  "收件人电话", "数量",       "重量",           "快递费用",
                                  "填单日期",   "收件人备注", "寄件人",         "发货内容"};
    return list;
}

// The grid's cells, made once: names and couriers repeat, addresses, waybill
// and phone numbers do not, as in a real list.
const QVector<QVariant> &cells()
{
    static const QVector<QVariant> table = [] {
        const QStringList names{"张三", "李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"};
        const QStringList couriers{"申通",     "顺丰",     "圆通快递1003",
                                   "中通快递", "韵达快递", "EMS快递"};
        QVector<QVariant> t;
        t.reserve(Rows * captions().size());
        for (int r = 0; r < Rows; ++r) {
            const QString name = names[r % names.size()] + QString::number(r % 977);
            t << name << couriers[r % couriers.size()]
              << QStringLiteral("%1").arg(r * 7 + 12345, 10, 10, QLatin1Char('0'))
              << (r % 3 ? QStringLiteral("True") : QStringLiteral("False"))
              << QStringLiteral("北京市朝阳区建国路%1号院%2单元").arg(r % 5000).arg(r % 17) << name
              << QStringLiteral("收件单位%1有限公司").arg(r % 3000)
              << QStringLiteral("138%1").arg(r * 13 % 100000000, 8, 10, QLatin1Char('0'))
              << QStringLiteral("010-%1").arg(r * 7 % 10000000, 8, 10, QLatin1Char('0'))
              << (r % 5 + 1) << (r % 40) * 0.25 + 0.5 << QStringLiteral("%1元").arg(r % 30 + 8)
              << QStringLiteral("2024-%1-%2")
                     .arg(r % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(r % 28 + 1, 2, 10, QLatin1Char('0'))
              << (r % 4 ? QString() : QStringLiteral("放门口，谢谢"))
              << names[(r + 3) % names.size()] << QStringLiteral("服装 %1 件").arg(r % 9 + 1);
        }
        return t;
    }();
    return table;
}

exporttest::GeneratedModel &model()
{
    static exporttest::GeneratedModel m(Rows, captions(), [](int row, int column) {
        return cells()[row * captions().size() + column];
    });
    return m;
}

QVector<int> allColumns()
{
    QVector<int> columns;
    for (int c = 0; c < captions().size(); ++c)
        columns << c;
    return columns;
}

using Exporter = gridexport::ExportResult (*)(const QString &fileName);

void exportWorkbook(benchmark::State &state, Exporter exporter)
{
    QTemporaryDir dir;
    cells();
    for (auto _ : state) {
        const gridexport::ExportResult result = exporter(dir.filePath(QStringLiteral("grid.xls")));
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
    }
}
// The file export's xls format and the workbook of the "export to Excel" command.
BENCHMARK_CAPTURE(
    exportWorkbook, xls,
    +[](const QString &fileName) {
        return gridexport::exportGrid(model(), allColumns(), gridexport::Format::Xls, fileName);
    })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    exportWorkbook, plain_workbook,
    +[](const QString &fileName) {
        return gridexport::exportExcelWorkbook(model(), allColumns(), fileName);
    })
    ->Unit(benchmark::kMillisecond);

// The yardstick: the same cells read from the model the same way, their text
// written to a file and nothing else.
void writeCellTextOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const QVector<int> columns = allColumns();
    cells();
    for (auto _ : state) {
        QSaveFile file(dir.filePath(QStringLiteral("cells.txt")));
        file.open(QIODevice::WriteOnly);
        QByteArray buffer;
        for (int r = 0; r < Rows; ++r) {
            for (int column : columns)
                buffer += model().index(r, column).data().toString().toUtf8();
            if (buffer.size() > (1 << 20)) {
                file.write(buffer);
                buffer.truncate(0);
            }
        }
        file.write(buffer);
        if (!file.commit())
            state.SkipWithError("cannot write the plain file");
    }
}
BENCHMARK(writeCellTextOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
