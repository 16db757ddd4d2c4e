#pragma once
// One running copy per program file: a lock file held while the copy runs and
// a local socket on which it hears the activation request of a second start.
// Both are named after the program file's full path.
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class InstanceRegistry : public QObject {
    Q_OBJECT
public:
    explicit InstanceRegistry(const QString &programFile, QObject *parent = nullptr);
    ~InstanceRegistry() override;

    // The number of copies of this program file registered now (0 or 1).
    int Count();
    // Registers this process. False when another copy registered first: that
    // copy has then been sent the activation request.
    bool RegisterLimitOne();
    // Sends the activation request to the running copy; false when none answered.
    bool SendActivation(int timeoutMs = 1000);

    QString serverName() const { return m_name; }

Q_SIGNALS:
    void activationRequested(int message);

private:
    void onNewConnection();
    bool tryLock();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    QLocalServer *m_server = nullptr;
};
