/*
 * Runs the test child program as a separate process and exchanges text lines with it. The parent
 * side reads the child's standard output, keeps only the lines prefixed "child:", and searches
 * them for expected words. The child side prints such lines and reads its standard input one byte
 * at a time. DatabaseHolder uses this to keep a database file held by another process until it
 * sends "release" and hears "released".
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace testsupport {

QString childProgram() { return QStringLiteral(TESMARK_TEST_CHILD); }

ChildProcess::ChildProcess(const QString &role, const QStringList &args, const QStringList &runAs)
{
    // Standard error is discarded, so messages travel only on standard output.
    m_p.setStandardErrorFile(QProcess::nullDevice());
    QStringList command = runAs;
    command << childProgram() << role << args;
    // With runAs empty, the child program is the executable. Otherwise the first word of runAs is,
    // and the child program, role and arguments follow as its arguments.
    m_p.start(command.takeFirst(), command);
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
        // A partial line waits in m_buffer until its newline arrives. Complete lines lose their
        // "child:" prefix and go to m_lines; other output is dropped.
        m_buffer += m_p.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 1);
            if (line.startsWith("child:"))
                m_lines << QString::fromUtf8(line.mid(6));
        }
        // All lines received so far are searched, so a line that came before this call matches
        // too, and it can match again on a later call.
        for (const QString &l : m_lines)
            for (const QString &w : words)
                if (l.startsWith(w))
                    return l;
        if (deadline.hasExpired() || m_p.state() == QProcess::NotRunning)
            return QString();
        // Passes at least 1 ms. A negative remaining time would otherwise be given to
        // waitForReadyRead, which treats -1 as no timeout.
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
    // Success needs a normal exit with code 0. A crash, a non-zero code or a child still running
    // after ms gives false.
    return m_p.state() == QProcess::NotRunning && m_p.exitStatus() == QProcess::NormalExit
           && m_p.exitCode() == 0;
}

bool ChildProcess::kill()
{
    m_p.kill();
    m_p.waitForFinished(5000);
    return m_p.state() == QProcess::NotRunning;
}

void tellParent(const QString &line)
{
    // Flushes at once: standard output to a pipe is buffered, and without the flush the parent
    // might not see the line while it waits.
    std::printf("child:%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QByteArray lineFromParent(bool serveEvents)
{
    QByteArray line;
    for (;;) {
        // Polls standard input in 20 ms slices so that, with serveEvents, the Qt event loop runs
        // between polls. A read error, end of input or newline ends the line.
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

DatabaseHolder::DatabaseHolder(const QString &databasePath)
    : m_child(QStringLiteral("hold-database"), {databasePath})
{}

bool DatabaseHolder::release()
{
    m_child.send("release");
    return m_child.waitFor({QStringLiteral("released")}) == QLatin1String("released");
}

} // namespace testsupport
