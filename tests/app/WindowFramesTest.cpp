// The caption and the frame of every window of the program, opened as the
// operator opens them: offscreen, and under a real window manager (openbox
// in a virtual X server) read back with xprop.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "print/Wiring.h"
#include "ui/Errors.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// What the operator sees of each window: its caption, and its frame, either
// a dialog frame with the buttons of its caption or the desktop's own frame.
// clang-format off
const struct Expected {
    const char *key, *caption, *frame;
} kWindows[] = {
    {"Formlogin",  "操作员登录",             "dialog []"},
    {"Formmain",   "Tesmark 快递单打印",     "desktop [minimise,maximise,close] maximised"},
    {"Formusergl", "操作员管理",             "dialog [close]"},
    {"question",   "询问",                   "dialog [] question icon"},
    {"Formxtbf",   "系统备份",               "dialog []"},
    {"qdljfm",     "确定路径",               "dialog [minimise,close]"},
    {"Formxtcsh",  "系统初始化",             "dialog []"},
    {"BrDateForm", "选择日期",               "dialog []"},
    {"Formzxbz",   "在线技术支持",           "dialog [close]"},
    {"plain",      "Tesmark",                "dialog [close] no icon"},
    {"Formmjxx",   "卖家信息设置",           "desktop [close]"},
    {"Formbjmjxx", "卖出店铺(发货信息编辑)", "dialog []"},
    {"error",      "Tesmark",                "dialog [close] stop icon"},
};
// clang-format on

QString frameOf(QWidget *w)
{
    QStringList buttons;
    QString frame;
    if (w->windowFlags() & Qt::FramelessWindowHint) {
        if (!w->findChild<QWidget *>("Caption"))
            return "none";
        frame = "dialog";
        if (w->findChild<QWidget *>("CaptionMinimize"))
            buttons << "minimise";
        if (w->findChild<QWidget *>("CaptionClose"))
            buttons << "close";
    } else {
        frame = "desktop";
        if (w->windowFlags() & Qt::WindowMinimizeButtonHint)
            buttons << "minimise";
        if (w->windowFlags() & Qt::WindowMaximizeButtonHint)
            buttons << "maximise";
        if (w->windowFlags() & Qt::WindowCloseButtonHint)
            buttons << "close";
    }
    frame += " [" + buttons.join(',') + "]";
    if (w->windowState() & Qt::WindowMaximized)
        frame += " maximised";
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        const QMap<QMessageBox::Icon, QString> icons = {{QMessageBox::NoIcon, "no icon"},
                                                        {QMessageBox::Question, "question icon"},
                                                        {QMessageBox::Critical, "stop icon"}};
        frame += ' ' + icons.value(box->icon(), "other icon");
    }
    return frame;
}

using Visit = std::function<void(const QString &key, QWidget *window)>;

// The message box that the next step shows, handed to visit and answered.
void answerNextBox(const Visit &visit, const QString &key, QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box for " << key.toStdString();
            return;
        }
        visit(key, box);
        box->done(answer);
    });
}

// Starts the program and opens every window of the table through the menus
// and buttons, each handed to visit while it shows.
void walkTheWindows(const Visit &visit)
{
    ProgramFolder folder;
    DialogAnswers answers;
    auto &h = answers.handlers;
    auto look = [&](const char *key) {
        return [&visit, key](QDialog *d) {
            visit(key, d);
            return int(QDialog::Rejected);
        };
    };
    h["Formlogin"] = [&](QDialog *d) {
        visit("Formlogin", d);
        return logInAsDefaultOperator(d);
    };
    h["Formusergl"] = [&](QDialog *d) {
        visit("Formusergl", d);
        answerNextBox(visit, "question", QMessageBox::No);
        d->findChild<QPushButton *>("spSkinButton2")->click(); // 删除
        return int(QDialog::Rejected);
    };
    h["Formxtbf"] = [&](QDialog *d) {
        visit("Formxtbf", d);
        d->findChild<QRadioButton *>("RadioButton2")->click();
        d->findChild<QPushButton *>("BitBtn4")->click(); // the folder chooser
        return int(QDialog::Rejected);
    };
    h["qdljfm"] = look("qdljfm");
    h["Formxtcsh"] = [&](QDialog *d) {
        visit("Formxtcsh", d);
        d->findChild<QPushButton *>("BitBtn1")->click(); // ">>>": the date picker
        return int(QDialog::Rejected);
    };
    h["BrDateForm"] = look("BrDateForm");
    h["Formzxbz"] = [&](QDialog *d) {
        visit("Formzxbz", d);
        answerNextBox(visit, "plain", QMessageBox::Ok);
        d->findChild<QPushButton *>("BitBtn4")->click(); // no driver folder: a message
        return int(QDialog::Rejected);
    };
    h["Formmjxx"] = [&](QDialog *d) {
        visit("Formmjxx", d);
        d->findChild<QPushButton *>("spSkinButton3")->click(); // 新增发件人
        return int(QDialog::Rejected);
    };
    h["Formbjmjxx"] = look("Formbjmjxx");

    auto program = startProgram(print::wiring());
    program->show();
    app::TFormmain *main = program->mainWindow();
    visit("Formmain", main);
    for (const char *item : {"N5", "s_czygl", "s_csh", "N4", "s_sfxmsz"})
        main->findChild<QAction *>(item)->trigger();
    answerNextBox(visit, "error", QMessageBox::Ok);
    ui::showErrorBox("no such thing");
    program.reset();
    app::resetTerminateRequest();
}

TEST(WindowFrames, EveryWindowHasItsCaptionAndItsFrame)
{
    QMap<QString, QString> seen;
    walkTheWindows(
        [&](const QString &key, QWidget *w) { seen[key] = w->windowTitle() + ": " + frameOf(w); });
    EXPECT_EQ(seen.size(), int(std::size(kWindows)));
    for (const Expected &e : kWindows)
        EXPECT_EQ(seen.value(e.key), QString(e.caption) + ": " + e.frame) << e.key;
}

TEST(WindowFrames, TheProgramGivesTheDesktopNoDisplayNameForItsCaptions)
{
    // A display name of the application would follow every caption
    // ("操作员登录 — Tesmark"); without one it is the application's name.
    RunningProgram run;
    EXPECT_EQ(QCoreApplication::applicationName(), "Tesmark");
    QCoreApplication::setApplicationName("probe");
    const QString shown = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName("Tesmark");
    EXPECT_EQ(shown, "probe");
}

// ---- Under openbox -----------------------------------------------------------

constexpr char kInsideOpenbox[] = "TESMARK_INSIDE_OPENBOX";

// xprop's "NAME(TYPE) = value" lines (and "NAME:  not found.") by name.
QMap<QString, QString> parseXprop(const QByteArray &out)
{
    static const QRegularExpression line(R"(^([A-Z_]+)(?:\([A-Z_0-9]+\))?(?: = |:\s+)(.*)$)");
    QMap<QString, QString> props;
    for (const QByteArray &l : out.split('\n')) {
        const auto m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            props[m.captured(1)] = m.captured(2).trimmed();
    }
    return props;
}

// The window manager's view of a window once it manages it: the wait ends
// with xprop reporting the frame that openbox gave it.
QMap<QString, QString> windowManagerView(QWidget *w, bool maximised)
{
    const QString id = QString::number(w->winId());
    QProcess spy;
    spy.start("xprop", {"-spy", "-id", id, "_NET_FRAME_EXTENTS", "_NET_WM_STATE"});
    QMap<QString, QString> seen;
    QEventLoop loop;
    QObject::connect(&spy, &QProcess::readyReadStandardOutput, [&] {
        while (spy.canReadLine())
            seen.insert(parseXprop(spy.readLine()));
        const bool managed = seen.value("_NET_FRAME_EXTENTS").contains(',');
        if (managed && (!maximised || seen.value("_NET_WM_STATE").contains("MAXIMIZED_HORZ")))
            loop.quit();
    });
    QObject::connect(&spy, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only if openbox never answers
    loop.exec();
    spy.kill();
    spy.waitForFinished();
    QProcess xprop;
    xprop.start("xprop", {"-id", id, "_NET_WM_NAME", "_NET_FRAME_EXTENTS",
                          "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_STATE"});
    xprop.waitForFinished();
    return parseXprop(xprop.readAllStandardOutput());
}

// Not a test by itself: the walk through the windows inside the openbox
// session of the test below.
TEST(WindowFrames, DISABLED_InsideOpenbox)
{
    if (qEnvironmentVariableIsEmpty(kInsideOpenbox))
        GTEST_SKIP() << "run by WindowFrames.AsOpenboxShowsThem";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QMap<QString, QMap<QString, QString>> views;
    walkTheWindows([&](const QString &key, QWidget *w) {
        views[key] = windowManagerView(w, key == "Formmain");
    });
    for (const Expected &e : kWindows) {
        const QMap<QString, QString> v = views.value(e.key);
        const std::string what =
            std::string(e.key) + ": " + QStringList(v.values()).join(" | ").toStdString();
        // Exactly the caption: nothing of the application added to it.
        EXPECT_EQ(v.value("_NET_WM_NAME"), '"' + QString(e.caption) + '"') << what;
        const QString frame = e.frame;
        if (frame.startsWith("dialog")) {
            // openbox draws nothing around a dialog, so none of its buttons.
            EXPECT_EQ(v.value("_NET_FRAME_EXTENTS"), "0, 0, 0, 0") << what;
            continue;
        }
        const QStringList extents = v.value("_NET_FRAME_EXTENTS").split(", ");
        ASSERT_EQ(extents.size(), 4) << what;
        EXPECT_GT(extents[2].toInt(), 0) << what; // a caption bar of openbox
        const QString actions = v.value("_NET_WM_ALLOWED_ACTIONS");
        EXPECT_EQ(actions.contains("_NET_WM_ACTION_CLOSE"), frame.contains("close")) << what;
        if (frame.contains("minimise")) {
            EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << what;
        }
        if (frame.contains("maximise")) {
            EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ")) << what;
        }
        if (frame.contains("maximised")) {
            EXPECT_TRUE(v.value("_NET_WM_STATE").contains("_NET_WM_STATE_MAXIMIZED_VERT")) << what;
        }
    }
}

TEST(WindowFrames, AsOpenboxShowsThem)
{
    for (const char *tool : {"xvfb-run", "openbox", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // openbox runs the walk once it manages the screen, and ends after it.
    QFile inner(dir.filePath("inner.sh"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.write(
        QStringLiteral("\"%1\" --gtest_also_run_disabled_tests "
                       "--gtest_filter=WindowFrames.DISABLED_InsideOpenbox > \"%2\" 2>&1\n"
                       "echo $? > \"%3\"\nopenbox --exit\n")
            .arg(QCoreApplication::applicationFilePath(), dir.filePath("out"), dir.filePath("rc"))
            .toUtf8());
    inner.close();
    QProcess session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInsideOpenbox, "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start("xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", "openbox", "--startup",
                               "sh " + dir.filePath("inner.sh")});
    ASSERT_TRUE(session.waitForFinished(180000)) << session.readAll().toStdString();
    QFile out(dir.filePath("out")), rc(dir.filePath("rc"));
    out.open(QIODevice::ReadOnly);
    const std::string report = out.readAll().toStdString();
    ASSERT_TRUE(rc.open(QIODevice::ReadOnly)) << session.readAll().toStdString() << report;
    EXPECT_EQ(rc.readAll().trimmed(), "0") << report;
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
}

} // namespace
