/*
 * Formats the current thread's call stack with libbacktrace. backtrace_full walks the frames and
 * calls onFrame for each, which also reads the symbol table for the function's start and builds
 * "name + 0xoffset (file:line)". One state, created on first use and shared by all calls, holds
 * the loaded debug information. CurrentStackTrace collects up to 100 lines; CallerFunctionName
 * stops after one and keeps only the name.
 */
#include "StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <QFileInfo>

#include <cstdlib>
#include <memory>

// Names and lines come from the program's own symbol table and debug
// information, read by the compiler's libbacktrace.
namespace {

QString demangled(const char *symbol)
{
    if (!symbol)
        return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                      &std::free);
    // A name that is not mangled, or fails to demangle, is returned as given.
    return QString::fromUtf8(status == 0 && name ? name.get() : symbol);
}

void onError(void *, const char *, int) {}

backtrace_state *state()
{
    static backtrace_state *s = backtrace_create_state(nullptr, 1, onError, nullptr);
    return s;
}

struct Symbol {
    const char *name = nullptr;
    uintptr_t start = 0;
};

void onSymbol(void *data, uintptr_t, const char *name, uintptr_t value, uintptr_t)
{
    auto *s = static_cast<Symbol *>(data);
    s->name = name;
    s->start = value;
}

struct Frames {
    QStringList lines;
    int limit = 0;
};

int onFrame(void *data, uintptr_t pc, const char *file, int line, const char *function)
{
    auto *frames = static_cast<Frames *>(data);
    // Zero and all-ones addresses are not real frames; returning 0 skips them and goes on.
    if (pc == 0 || pc == uintptr_t(-1))
        return 0;
    Symbol sym;
    backtrace_syminfo(state(), pc, onSymbol, onError, &sym);
    QString name = demangled(function ? function : sym.name);
    if (name.isEmpty())
        name = QStringLiteral("??");
    QString text = name;
    if (sym.start && pc >= sym.start)
        text += QStringLiteral(" + 0x%1").arg(pc - sym.start, 0, 16);
    if (file && line > 0)
        text += QStringLiteral(" (%1:%2)").arg(QFileInfo(QString::fromUtf8(file)).fileName()).arg(line);
    frames->lines << text;
    // A nonzero return stops the walk, so the list never grows past limit.
    return frames->lines.size() >= frames->limit ? 1 : 0;
}

} // namespace

QStringList CurrentStackTrace(int skip)
{
    Frames frames;
    frames.limit = 100;
    backtrace_full(state(), skip + 1, onFrame, onError, &frames);
    return frames.lines;
}

QString CallerFunctionName()
{
    Frames frames;
    frames.limit = 1;
    // Skip 2 leaves out this function and its caller, so the walk starts at the caller's caller.
    backtrace_full(state(), 2, onFrame, onError, &frames);
    if (frames.lines.isEmpty())
        return {};
    const QString line = frames.lines.first();
    const qsizetype plus = line.indexOf(QStringLiteral(" + 0x"));
    return plus > 0 ? line.left(plus) : line;
}
