#include "WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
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
