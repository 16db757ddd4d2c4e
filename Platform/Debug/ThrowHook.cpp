/*
 * Wraps the C++ runtime's throw entry. It first calls the registered notifier, then passes the
 * throw on to the next definition found through dlsym(RTLD_NEXT). Only throws whose call site lies
 * in this code's own loaded module are reported. A thread-local flag skips throws raised inside
 * the notifier, and a mutex lets only one notifier call run at a time.
 */
#include "ThrowHook.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace {
std::atomic<ThrowNotifier> g_notifier{nullptr};
std::mutex g_lock;
thread_local bool t_busy = false;

// True when the address lies in the module (executable or library) of this code.
bool ownCode(void *address)
{
    static const void *ownBase = [] {
        Dl_info self{};
        return dladdr(reinterpret_cast<void *>(&ownCode), &self) ? self.dli_fbase : nullptr;
    }();
    Dl_info info{};
    return ownBase && dladdr(address, &info) && info.dli_fbase == ownBase;
}
} // namespace

ThrowNotifier SetThrowNotifier(ThrowNotifier notifier) { return g_notifier.exchange(notifier); }

using CxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

extern "C" [[noreturn]] void __cxa_throw(void *exception, std::type_info *type, void (*destructor)(void *))
{
    // Looked up once, on the first throw.
    static const CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    const ThrowNotifier notify = g_notifier.load();
    if (notify && !t_busy && ownCode(__builtin_return_address(0))) {
        t_busy = true;
        try {
            std::lock_guard<std::mutex> lock(g_lock);
            notify(exception, type);
        } catch (...) {
            // The log never disturbs the exception being raised.
        }
        t_busy = false;
    }
    real(exception, type, destructor);
    __builtin_unreachable();
}
