#pragma once
// One instance at a time: the first instance listens on a local socket in
// the user's own runtime folder; a later one asks it to restore its window.
#include <QObject>
#include <QString>

class QLocalServer;

namespace core {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs: it has been asked to restore its
    // window. False when this one is the first; it then listens.
    bool anotherRunning();

    QString socketPath() const { return m_path; }

signals:
    void restoreRequested();

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace core
