#pragma once
// The exception log: every exception thrown by the program's own code leaves a
// picture of the program's windows (".png") and the stack trace (".log") in
// Logs/Exceptions/, both named by the time "yyyy.mm.dd-hh.nn.ss"; a second
// exception within the same second replaces the pair.
#include <QString>

#include <functional>

#include <typeinfo>

extern QString ExceptionsFolder; // AppPath + "Logs/Exceptions/"; empty: nothing is logged

void LogException(void *exception, const std::type_info *type);
// The program's visible windows at their places on one picture (GUI thread
// only; elsewhere, or with no window shown, nothing is written).
bool SaveScreenShot(const QString &fileName);
// The name of the calling routine; empty when unknown.
QString CallerProcName();
// Debug hooks of the database layer: they do nothing unless a hook is set.
void DebugTrace(const QString &text);
void DebugError(const QString &text);
using TDebugHook = std::function<void(bool isError, const QString &text)>;
// Sets the hook both pass their text to (empty: none); returns the one set before.
TDebugHook SetDebugHook(TDebugHook hook);

void DebugInitialize();
void DebugFinalize();
