/*
 * Keeps one running copy per program file. The constructor builds a name from the program file's
 * path and uses it both for a lock file in the temp directory and for a local server.
 * RegisterLimitOne takes the lock and starts listening. A later copy fails to get the lock, so it
 * connects to the server instead and sends the activation number, which onNewConnection turns into
 * activationRequested. Count and RegisterLimitOne share tryLock, so a lock taken by Count is kept
 * for the registration that follows.
 */
#include "InstanceRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
constexpr int kActivateInstance = 2024;
}

InstanceRegistry::InstanceRegistry(const QString &programFile, QObject *parent) : QObject(parent)
{
    const QString path = QFileInfo(programFile).canonicalFilePath().isEmpty()
                             ? QFileInfo(programFile).absoluteFilePath()
                             : QFileInfo(programFile).canonicalFilePath();
    // The first 16 hex digits of the path's SHA-1 tell apart program files with the same base name
    // in different folders, giving a name like the base name, a dash and 16 hex digits.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_name = QFileInfo(path).completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash);
    m_lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
}

InstanceRegistry::~InstanceRegistry()
{
    if (m_server)
        m_server->close();
    if (m_locked)
        m_lock->unlock();
}

bool InstanceRegistry::tryLock()
{
    // A timeout of 0 tries the lock once and returns at once. Once the lock is held it is never
    // tried again, so repeated calls keep answering true.
    if (!m_locked)
        m_locked = m_lock->tryLock(0);
    return m_locked;
}

int InstanceRegistry::Count()
{
    // Taking the lock here keeps it: the later registration then cannot lose a race.
    return tryLock() ? 0 : 1;
}

bool InstanceRegistry::RegisterLimitOne()
{
    if (!tryLock()) {
        SendActivation();
        return false;
    }
    if (!m_server) {
        QLocalServer::removeServer(m_name); // a socket left by a copy that died
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceRegistry::onNewConnection);
        m_server->listen(m_name);
    }
    return true;
}

bool InstanceRegistry::SendActivation(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The request is one text line (the number, then a newline), because the receiving side only
    // reads whole lines with canReadLine.
    socket.write(QByteArray::number(kActivateInstance) + '\n');
    const bool ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return ok;
}

void InstanceRegistry::onNewConnection()
{
    // Drains every pending connection. Each socket deletes itself when its peer disconnects, so
    // nothing here keeps a list of them.
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                bool ok = false;
                const int message = s->readLine().trimmed().toInt(&ok);
                // Only the activation request is understood; anything else is ignored.
                if (ok && message == kActivateInstance)
                    Q_EMIT activationRequested(message);
            }
            // After all whole lines are read, more than 64 bytes still unread means a line with no
            // newline is growing, so the connection is dropped instead of buffering without bound.
            if (s->bytesAvailable() > 64)
                s->abort();
        });
    }
}
