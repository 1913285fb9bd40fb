#pragma once

// What persistent objects ask before each property they load (the session layer answers
// with its quitting flag). A test points it at a probe of its own; QuitAfter says "quitting"
// once a given number of properties have been read. Header-only: it calls the storage
// library, which every test that uses it links.

#include "storage/persistentobject.h"
#include "support/fakes/ScopedInstall.h"

#include <atomic>

namespace TestSupport {

using ScopedLoadStopProbe =
    ScopedInstall<Xmpp::PersistentObject::StopProbe, &Xmpp::PersistentObject::setLoadStopProbe>;

// Installs a probe that lets `properties` loads of a property through, then stops every load.
class QuitAfter {
public:
    explicit QuitAfter(int properties) : _install(&probe) { counter() = properties; }

private:
    static std::atomic<int> &counter() {
        static std::atomic<int> left{0};
        return left;
    }
    static bool probe() { return counter()-- <= 0; }

    ScopedLoadStopProbe _install;
};

} // namespace TestSupport
