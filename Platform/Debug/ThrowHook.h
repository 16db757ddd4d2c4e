#pragma once
// A notifier called when the program's own code throws a C++ exception, before
// any handler runs (the runtime's throw entry is wrapped). Throws of other
// libraries (Qt, the database engine) are not reported. The notifier runs on
// the throwing thread, one call at a time; a throw inside it is not reported.
#include <typeinfo>

using ThrowNotifier = void (*)(void *exception, const std::type_info *type);
// Sets the notifier (nullptr: none) and returns the one set before.
ThrowNotifier SetThrowNotifier(ThrowNotifier notifier);
