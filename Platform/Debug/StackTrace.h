#pragma once
// The call stack of the current thread as text lines, innermost first: the
// function's name with the offset into it, without module names or addresses.
#include <QStringList>

// skip: frames to leave out at the top (the callers inside the logging code).
QStringList CurrentStackTrace(int skip = 0);
// The name of the function that called the caller of this routine; empty when unknown.
QString CallerFunctionName();
