#include "core/SingleInstance.h"

#include "core/AppConfig.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {
const QByteArray kRestore = "restore\n";

// One socket per database: two program folders never take each other's.
QString socketName(const QString &name, const QString &databasePath)
{
    const QFileInfo fi(databasePath);
    QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        dir = fi.absolutePath();
    const QByteArray h = QCryptographicHash::hash((dir + QLatin1Char('/') + fi.fileName()).toUtf8(),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
    return name + QLatin1Char('-') + QString::fromLatin1(h) + QStringLiteral(".instance");
}
} // namespace

QString SingleInstance::socketFolder(QString *why)
{
    QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return xdg;
    // Our own folder when the session has none. Another local user can make
    // it first under the shared temporary folder: then it is not ours.
    QString d = QDir::tempPath() + QStringLiteral("/tesmark-%1").arg(getuid());
    const QByteArray p = QFile::encodeName(d);
    if (::mkdir(p.constData(), 0700) == 0) {
        ::chmod(p.constData(), 0700);
    } else if (errno != EEXIST) {
        *why = QStringLiteral("无法建立文件夹 %1（%2）").arg(d, qt_error_string(errno));
        return QString();
    }
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()
        || (st.st_mode & 07777) != 0700) {
        *why = QStringLiteral("文件夹 %1 不属于当前用户或不是私有的（0700）").arg(d);
        return QString();
    }
    return d;
}

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : SingleInstance(name, databasePath(), parent)
{}

SingleInstance::SingleInstance(const QString &name, const QString &databasePath, QObject *parent)
    : QObject(parent), m_lock(databasePath)
{
    const QString folder = socketFolder(&m_folderError);
    if (!folder.isEmpty())
        m_path = folder + QLatin1Char('/') + socketName(name, databasePath);
    else
        qWarning("Tesmark: %s", qPrintable(m_folderError));
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: a start that takes the lock next
    // makes its own socket, which ours must not remove.
    delete m_server;
    m_server = nullptr;
    m_lock.release();
}

bool SingleInstance::listening() const { return m_server && m_server->isListening(); }

bool SingleInstance::askToRestore()
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (!probe.waitForConnected(500))
        return false;
    probe.write(kRestore);
    const bool sent = probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
    return sent;
}

bool SingleInstance::anotherRunning()
{
    const QString db = QDir::toNativeSeparators(m_lock.databasePath());
    const QDeadlineTimer deadline(kPatienceMs);
    m_message.clear();
    for (;;) {
        switch (m_lock.tryAcquire()) {
        case InstanceLock::State::Held: listen(); return false;
        case InstanceLock::State::NoDatabase:
            // No database to share: the connection reports it.
            return false;
        case InstanceLock::State::Failed:
            m_message = QStringLiteral("无法打开数据库 %1：%2。").arg(db, m_lock.error());
            return true;
        case InstanceLock::State::HeldElsewhere:
        case InstanceLock::State::Unlocked: break;
        }
        if (askToRestore())
            return true;
        // The holder may be between taking the lock and listening, or
        // ending: try the lock and the socket again for a while.
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    const QString why = m_path.isEmpty() ? m_folderError : QStringLiteral("它没有应答");
    m_message = QStringLiteral("本程序已在另一处运行并正在使用数据库 %1，无法与它联系：%2。"
                               "请先关闭正在运行的程序。")
                    .arg(db, why);
    return true;
}

void SingleInstance::listen()
{
    if (m_path.isEmpty())
        return;
    // We hold the lock: a socket file here was left by a run that ended.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qWarning("Tesmark: cannot listen on %s: %s", qPrintable(m_path),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // One fixed word; anything else is ignored.
                if (s->bytesAvailable() > 64) {
                    s->abort();
                    return;
                }
                if (s->canReadLine() && s->readLine(64) == kRestore)
                    emit restoreRequested();
            });
        }
    });
}

} // namespace core
