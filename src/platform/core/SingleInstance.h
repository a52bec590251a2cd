#pragma once
// One program per database. The lock on the database (InstanceLock)
// decides which start runs; the one that runs listens on a local socket in
// the user's own runtime folder, and a later start asks it through the
// socket to restore its window.
#include "core/InstanceLock.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace core {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // On the program's database (dat/dzxcb.mdb).
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    SingleInstance(const QString &name, const QString &databasePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this start must end: another instance works on the database
    // (it has been asked to restore its window, or message() says why it
    // cannot be reached), or the database file cannot be opened to lock it
    // (message() says why). False when this one runs: it holds the lock and
    // listens, if its socket folder can be used. Shows nothing: the start-up
    // shows the message.
    bool anotherRunning();
    // What the user is to be told of the last anotherRunning(); empty when
    // there is nothing to say.
    const QString &message() const { return m_message; }

    // Empty when no safe folder for the socket exists.
    QString socketPath() const { return m_path; }
    bool listening() const;
    const InstanceLock &lock() const { return m_lock; }
    // The database could not be opened at all (no rights): message() says
    // why.
    bool accessRefused() const { return m_lock.state() == InstanceLock::State::Failed; }

    // The session's runtime folder, else <temp>/tesmark-<uid>, made 0700 if
    // missing and used only when it is a folder of this user with mode 0700;
    // empty with the reason otherwise.
    static QString socketFolder(QString *why);

    // How long a start tries to reach the instance that holds the lock.
    static constexpr int kPatienceMs = 2000;

signals:
    void restoreRequested();

private:
    bool askToRestore();
    void listen();

    InstanceLock m_lock;
    QString m_path;
    QString m_folderError;
    QString m_message;
    QLocalServer *m_server = nullptr;
};

} // namespace core
