/*
 * Keeps the process-wide decryption pointer in an atomic, so one thread can swap it while parsing
 * threads read it.
 */
#include "session/message/MessageDecryption.h"

#include <atomic>

namespace Xmpp {

namespace {
std::atomic<MessageDecryption *> g_decryption{nullptr};
}

MessageDecryption::~MessageDecryption() = default;

MessageDecryption *messageDecryption() { return g_decryption.load(); }

MessageDecryption *setMessageDecryption(MessageDecryption *decryption) {
    return g_decryption.exchange(decryption);
}

} // namespace Xmpp
