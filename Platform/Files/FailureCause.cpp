/*
 * Maps errno values to the failure causes a user can act on. It joins a message with the cause's
 * sentence, and uses the system's own text when the cause is unknown.
 */
#include "FailureCause.h"

#include <cerrno>

TFailureCause FailureCauseOfErrno(int Errno)
{
    switch (Errno) {
    case ENOSPC:
    case EDQUOT:
        return TFailureCause::NoSpace;
    case EROFS:
    case EACCES:
    case EPERM:
        return TFailureCause::ReadOnly;
    // ETXTBSY is a file that is in use as a running program's image.
    case EWOULDBLOCK:
    case ETXTBSY:
        return TFailureCause::Locked;
    default:
        return TFailureCause::Unknown;
    }
}

QString FailureCauseText(TFailureCause Cause)
{
    switch (Cause) {
    case TFailureCause::NoSpace:
        return QStringLiteral("Причина: на диске закончилось свободное место. Освободите место на диске и повторите.");
    case TFailureCause::ReadOnly:
        return QStringLiteral("Причина: файл или папка доступны только для чтения, или нет прав на запись в них. "
                              "Разрешите запись (свойства файла и папки) и повторите.");
    case TFailureCause::Locked:
        return QStringLiteral("Причина: файл занят другой программой. Закройте её (например, вторую копию этой "
                              "программы) и повторите.");
    case TFailureCause::Unknown:
        break;
    }
    return {};
}

QString FailureText(const QString &Message, TFailureCause Cause, const QString &Detail)
{
    const QString words = Cause == TFailureCause::Unknown ? Detail : FailureCauseText(Cause);
    // Example: Unknown with an empty Detail gives just Message; NoSpace gives Message, CR LF, then
    // the no-space sentence.
    return words.isEmpty() ? Message : Message + QStringLiteral("\r\n") + words;
}
