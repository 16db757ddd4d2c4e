/*
 * Logs exceptions through a throw notifier: on each throw it saves a picture of the visible
 * windows and the current stack trace under time-stamped names in ExceptionsFolder.
 * DebugInitialize fills the folder if it is empty and installs LogException as the notifier.
 * DebugFinalize removes the notifier and empties the folder, after which nothing is logged.
 * DebugTrace and DebugError pass their text to one hook, held in a function-local static and
 * replaced through SetDebugHook.
 */
#include "uDebug.h"

#include "Debug/StackTrace.h"
#include "Debug/ThrowHook.h"
#include "Files/WholeFile.h"
#include "uZvGlobals.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <utility>

QString ExceptionsFolder;

namespace {
// Frames of the logging itself left out of the trace: the notifier and the
// runtime's throw entry.
constexpr int kOwnFrames = 2;
} // namespace

void LogException(void *, const std::type_info *)
{
    const QString folder = ExceptionsFolder;
    if (folder.isEmpty())
        return;
    const QString base = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"));
    const QStringList trace = CurrentStackTrace(kOwnFrames);
    SaveScreenShot(base + QStringLiteral(".png"));
    // The screenshot makes its own folder, so only the .log write depends on this mkpath.
    if (!QDir().mkpath(folder))
        return;
    WriteWholeFile(base + QStringLiteral(".log"), (trace.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

bool SaveScreenShot(const QString &fileName)
{
    // Widgets may only be touched from the GUI thread, so a throw on another thread gets no
    // picture.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return false;
    QList<QWidget *> windows;
    QRect area;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->size().isEmpty() && w->windowHandle()) {
            windows << w;
            // The area grows to the bounding box of all shown windows; gaps between the windows
            // stay black in the picture.
            area |= w->geometry();
        }
    if (windows.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    // Copies of what each window last showed on the screen: no window is painted
    // for the picture, so data half-changed by the throw is never read.
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    {
        QPainter p(&shot);
        for (QWidget *w : windows)
            if (QScreen *screen = w->screen())
                p.drawPixmap(w->geometry().topLeft() - area.topLeft(), screen->grabWindow(w->windowHandle()->winId()));
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !shot.save(&buffer, "PNG", 0)) // 0: the strongest compression
        return false;
    return WriteWholeFile(fileName, png);
}

QString CallerProcName() { return CallerFunctionName(); }

namespace {
TDebugHook &debugHook()
{
    // The hook is built on first use, so the hooks work even when they are called during static
    // initialisation of other units.
    static TDebugHook hook;
    return hook;
}
} // namespace

void DebugTrace(const QString &text)
{
    if (debugHook())
        debugHook()(false, text);
}

void DebugError(const QString &text)
{
    if (debugHook())
        debugHook()(true, text);
}

TDebugHook SetDebugHook(TDebugHook hook)
{
    // The previous hook is returned, so a caller can put it back later.
    return std::exchange(debugHook(), std::move(hook));
}

void DebugInitialize()
{
    // A folder set beforehand is kept.
    if (ExceptionsFolder.isEmpty())
        ExceptionsFolder = AppPath + QStringLiteral("Logs/Exceptions/");
    SetThrowNotifier(&LogException);
}

void DebugFinalize()
{
    SetThrowNotifier(nullptr);
    ExceptionsFolder.clear();
}
