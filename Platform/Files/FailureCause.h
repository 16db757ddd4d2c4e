#pragma once
// Why a write failed, in the causes a user can act on, with one Russian wording
// each. The system's own text of the failure belongs in the run log.
#include <QString>

enum class TFailureCause {
    Unknown,
    NoSpace,  // no free space on the disk (or the quota is used up)
    ReadOnly, // the file, folder or disk is read-only, or there are no rights to write
    Locked,   // the file is held by another program
};

// By the system's error number (errno); Unknown for other numbers.
TFailureCause FailureCauseOfErrno(int Errno);
// The cause for the user, one sentence with what to do; empty for Unknown.
QString FailureCauseText(TFailureCause Cause);
// Message, and on a new line the cause's words; Detail (the system's text)
// there instead when the cause is unknown.
QString FailureText(const QString &Message, TFailureCause Cause, const QString &Detail = {});
