#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString megabytes(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return QStringLiteral("%1 МБ").arg((bytes + mb - 1) / mb);
}

QString tooLarge(qint64 size, qint64 limit)
{
    return QStringLiteral("Файл слишком большой: %1, а читаются файлы не больше %2.")
        .arg(megabytes(size), megabytes(limit));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("Это папка, а не файл.");
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return QStringLiteral("Это канал, а не файл: его нельзя прочитать.");
    return QStringLiteral("Это устройство, а не файл: его нельзя прочитать.");
}

QString systemError(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Файл не найден.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на чтение файла.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("Это не файл: его нельзя прочитать.");
    case ELOOP:
        return QStringLiteral("Символическая ссылка замкнута сама на себя.");
    default:
        return QStringLiteral("Не удалось прочитать файл: %1.").arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

bool ReadWholeFile(const QString &FileName, QByteArray &Bytes, QString *Error, qint64 Limit)
{
    Bytes.clear();
    auto fail = [&](const QString &why) {
        Bytes.clear();
        if (Error)
            *Error = why;
        return false;
    };
    if (FileName.isEmpty())
        return fail(QStringLiteral("Файл не найден."));
    // Non-blocking: opening a pipe must not wait for a writer. The kind is
    // checked on what was opened, so nothing can be swapped in between.
    const Descriptor fd(::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return fail(systemError(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return fail(systemError(errno));
    if (!S_ISREG(st.st_mode))
        return fail(kindOf(st.st_mode));
    if (st.st_size > Limit)
        return fail(tooLarge(st.st_size, Limit));
    // One byte more than the limit tells a file that grew while it was read.
    Bytes.resize(qsizetype(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == Bytes.size()) {
            if (got > Limit)
                return fail(tooLarge(got, Limit));
            Bytes.resize(qsizetype(std::min<qint64>(Limit + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.get(), Bytes.data() + got, size_t(Bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(systemError(errno));
        if (n == 0)
            break;
        got += n;
    }
    if (got > Limit)
        return fail(tooLarge(got, Limit));
    Bytes.resize(qsizetype(got));
    if (Error)
        Error->clear();
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

// Writes all Size bytes at the file's position (at Offset when it is not
// negative); Done counts what was written. False with errno set on failure.
bool writeAll(int fd, const char *data, qint64 size, qint64 &done, qint64 offset = -1)
{
    done = 0;
    while (done < size) {
        const size_t chunk = size_t(std::min<qint64>(size - done, qint64(1) << 30));
        const ssize_t n = offset < 0 ? ::write(fd, data + done, chunk)
                                     : ::pwrite(fd, data + done, chunk, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes, qint64 offset = -1)
{
    qint64 done = 0;
    return writeAll(fd, bytes.constData(), bytes.size(), done, offset);
}

// Syncing is refused by a few file systems that keep nothing to sync.
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool writeFailed(const QString &fileName, int number, QString *Error, TFailureCause *Cause)
{
    if (Error)
        *Error = QStringLiteral("Не удалось записать файл %1: %2")
                     .arg(QDir::toNativeSeparators(fileName), QString::fromLocal8Bit(std::strerror(number)));
    if (Cause)
        *Cause = FailureCauseOfErrno(number);
    return false;
}

// The file a path leads to, a symbolic link followed; the path itself when it leads nowhere.
QByteArray targetOf(const QByteArray &path)
{
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path;
    QByteArray target(real);
    std::free(real);
    return target;
}

// A temporary file beside Target, made for this write only (never an existing
// one); -1 with errno set when the folder takes none.
int makeTemporary(const QByteArray &target, QByteArray &temporary)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax<qsizetype>(slash, 1));
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // A name too long for the folder with the tag gets a short one.
        const QByteArray own = name.size() + tag.size() + 2 <= NAME_MAX ? "." + name + "." + tag : ".~" + tag;
        temporary = (folder == "/" ? folder : folder + "/") + own;
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Into a temporary file, renamed over the target. Number: the error of the step that failed.
bool writeReplacing(const QByteArray &target, const QByteArray &bytes, int &number, bool &noNewFile)
{
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        number = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    QByteArray temporary;
    const int fd = makeTemporary(target, temporary);
    if (fd < 0) {
        number = errno;
        noNewFile = number == EACCES || number == EPERM;
        return false;
    }
    if (exists)
        ::fchmod(fd, old.st_mode & 07777); // the new file keeps the old one's rights
    const bool written = writeAll(fd, bytes) && synced(fd);
    number = errno;
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (written && !closed)
        number = errno;
    if (written && closed && ::rename(temporary.constData(), target.constData()) == 0) {
        const QByteArray folder = temporary.left(temporary.lastIndexOf('/') + 1);
        if (const int dir = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir); // the new name on the disk too
            ::close(dir);
        }
        return true;
    }
    if (written && closed)
        number = errno;
    ::unlink(temporary.constData());
    return false;
}

// An existing file rewritten in place; the old bytes are put back when the write fails.
bool writeInPlace(const QByteArray &target, const QByteArray &bytes, int &number)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        number = errno;
        return false;
    }
    const Descriptor guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        number = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > WholeFileLimit) {
        number = EINVAL;
        return false;
    }
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    for (qint64 got = 0; got < old.size();) {
        const ssize_t n = ::pread(fd, old.data() + got, size_t(old.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            number = n < 0 ? errno : EIO;
            return false;
        }
        got += n;
    }
    if (writeAll(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && synced(fd))
        return true;
    number = errno;
    if (writeAll(fd, old, 0))
        ::ftruncate(fd, off_t(old.size()));
    ::fsync(fd);
    return false;
}

} // namespace

bool WriteWholeFile(const QString &FileName, const QByteArray &Bytes, QString *Error, TFailureCause *Cause,
                    TWholeFileWrite Mode)
{
    if (FileName.isEmpty())
        return writeFailed(FileName, ENOENT, Error, Cause);
    const QByteArray target = targetOf(QFile::encodeName(FileName));
    int number = 0;
    bool noNewFile = false;
    if (writeReplacing(target, Bytes, number, noNewFile))
        return true;
    // A folder that takes no new file may still hold a writable file.
    if (noNewFile && Mode == TWholeFileWrite::InPlaceToo && ::access(target.constData(), F_OK) == 0) {
        const int refused = number;
        if (writeInPlace(target, Bytes, number))
            return true;
        if (number == EACCES || number == EPERM)
            number = refused;
    }
    return writeFailed(FileName, number, Error, Cause);
}

bool AppendToFile(const QString &FileName, const QByteArray &Bytes, QString *Error, TFailureCause *Cause)
{
    const QByteArray path = QFile::encodeName(FileName);
    bool made = false;
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        made = fd >= 0;
    }
    if (fd < 0)
        return writeFailed(FileName, errno, Error, Cause);
    qint64 done = 0;
    if (writeAll(fd, Bytes.constData(), Bytes.size(), done)) {
        if (::close(fd) == 0 || errno == EINTR)
            return true;
        return writeFailed(FileName, errno, Error, Cause);
    }
    const int number = errno;
    // The file's position is the end of what this append wrote.
    struct stat st {};
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (done > 0 && end >= done && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == end)
        ::ftruncate(fd, end - off_t(done));
    ::close(fd);
    if (made && ::stat(path.constData(), &st) == 0 && st.st_size == 0)
        ::unlink(path.constData());
    return writeFailed(FileName, number, Error, Cause);
}
