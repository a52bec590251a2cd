#pragma once
// A second process for fault tests: the test child program (tests/child) in
// one role, talking with the parent through lines "child:<text>" on its
// standard output and lines on its standard input.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class ChildProcess {
public:
    // role: what the child does, args: its arguments; runAs: a command the
    // child is started through (such as setpriv with another user), empty
    // for none.
    explicit ChildProcess(const QString &role, const QStringList &args = {},
                          const QStringList &runAs = {});
    ~ChildProcess(); // kills a child that still runs
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() { return m_p.waitForStarted(); }
    // The first line of the child that starts with one of the words; empty
    // when the child ended or the time ran out first.
    QString waitFor(const QStringList &words, int ms = 10000);
    QStringList lines() const { return m_lines; }
    void send(const QByteArray &line);
    void closeInput() { m_p.closeWriteChannel(); }
    // Ended by itself with exit code 0.
    bool finished(int ms = 10000);
    // Kills the child; true once it has ended.
    bool kill();
    qint64 pid() const { return m_p.processId(); }

private:
    QProcess m_p;
    QByteArray m_buffer;
    QStringList m_lines;
};

// The test child program.
QString childProgram();

// In the child: one line to the parent.
void tellParent(const QString &line);
// In the child: the parent's next line; empty at the end of its input.
// serveEvents lets the child's event loop run while it waits.
QByteArray lineFromParent(bool serveEvents = false);

// Another program that holds the database file until released (the child's
// role hold-database).
class DatabaseHolder {
public:
    explicit DatabaseHolder(const QString &databasePath);
    bool held() { return m_child.waitFor({QStringLiteral("held")}) == QLatin1String("held"); }
    bool release();

private:
    ChildProcess m_child;
};

} // namespace testsupport
