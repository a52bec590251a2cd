#include "core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace core {

namespace {
const QByteArray kRestore = "restore\n";

QString runtimeDir()
{
    QString d = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (d.isEmpty() || !QFileInfo(d).isDir()) {
        // A private folder of our own when the session has none.
        d = QDir::tempPath() + QStringLiteral("/tesmark-%1").arg(getuid());
        QDir().mkpath(d);
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return d;
}
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_path(runtimeDir() + QLatin1Char('/') + name + QStringLiteral(".instance"))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::anotherRunning()
{
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(500)) {
            probe.write(kRestore);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return true;
        }
    }
    // Nobody answers: a socket file left by a crashed run is stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path))
        return false;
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
    return false;
}

} // namespace core
