#include "session/login/SessionSteps.h"

#include <QAtomicPointer>

namespace Xmpp {
namespace {
QAtomicPointer<SessionSteps> gSteps;
}

SessionSteps::~SessionSteps() = default;

SessionSteps *sessionSteps() { return gSteps.loadAcquire(); }

SessionSteps *setSessionSteps(SessionSteps *steps) { return gSteps.fetchAndStoreOrdered(steps); }

} // namespace Xmpp
