#include "support/ChildProcess.h"

#include "core/AppConfig.h"
#include "db/Connection.h"

#include <QCoreApplication>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {
const char *const kHoldDatabase = "TESMARK_HOLD_DATABASE";
}

ChildProcess::ChildProcess(const QString &filter, const QMap<QString, QString> &env,
                           const QStringList &runAs)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    m_p.setProcessEnvironment(e);
    m_p.setStandardErrorFile(QProcess::nullDevice());
    QStringList args = runAs;
    args << QCoreApplication::applicationFilePath();
    if (!filter.isEmpty())
        args << QStringLiteral("--gtest_filter=") + filter;
    // A child that is no test by itself is kept out of the test list.
    if (filter.contains(QLatin1String("DISABLED_")))
        args << QStringLiteral("--gtest_also_run_disabled_tests");
    m_p.start(args.takeFirst(), args);
}

ChildProcess::~ChildProcess()
{
    if (m_p.state() != QProcess::NotRunning)
        kill();
}

QString ChildProcess::waitFor(const QStringList &words, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        m_buffer += m_p.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 1);
            if (line.startsWith("child:"))
                m_lines << QString::fromUtf8(line.mid(6));
        }
        for (const QString &l : m_lines)
            for (const QString &w : words)
                if (l.startsWith(w))
                    return l;
        if (deadline.hasExpired() || m_p.state() == QProcess::NotRunning)
            return QString();
        m_p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

void ChildProcess::send(const QByteArray &line)
{
    m_p.write(line + '\n');
    m_p.waitForBytesWritten(5000);
}

bool ChildProcess::finished(int ms)
{
    if (m_p.state() != QProcess::NotRunning)
        m_p.waitForFinished(ms);
    return m_p.state() == QProcess::NotRunning && m_p.exitStatus() == QProcess::NormalExit
           && m_p.exitCode() == 0;
}

void ChildProcess::kill()
{
    m_p.kill();
    m_p.waitForFinished(5000);
}

void tellParent(const QString &line)
{
    std::printf("child:%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QByteArray lineFromParent(bool serveEvents)
{
    QByteArray line;
    for (;;) {
        pollfd p = {0, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char c;
            if (::read(0, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        } else if (serveEvents) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
}

bool runChildRole()
{
    const QString path = qEnvironmentVariable(kHoldDatabase);
    if (path.isEmpty())
        return false;
    db::Connection c;
    try {
        c.setDatabase(path, core::defaultDatabaseKey());
        c.open();
        c.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const std::exception &e) {
        tellParent(QStringLiteral("failed:") + QString::fromUtf8(e.what()));
        return true;
    }
    tellParent(QStringLiteral("held"));
    if (lineFromParent() == "release") {
        c.execScript(QStringLiteral("ROLLBACK"));
        tellParent(QStringLiteral("released"));
        lineFromParent();
    }
    return true;
}

DatabaseHolder::DatabaseHolder(const QString &databasePath)
    : m_child(QString(), {{QString::fromLatin1(kHoldDatabase), databasePath}})
{}

bool DatabaseHolder::release()
{
    m_child.send("release");
    return m_child.waitFor({QStringLiteral("released")}) == QLatin1String("released");
}

} // namespace testsupport
