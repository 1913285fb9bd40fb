/*
 * Holds the registered owner in one atomic pointer, which the setter exchanges in a single step.
 */
#include "files/LogsUploadOwner.h"

#include <atomic>

namespace {

std::atomic<LogsUploadOwner *> gOwner{nullptr};

} // namespace

LogsUploadOwner *logsUploadOwner() { return gOwner.load(); }

LogsUploadOwner *setLogsUploadOwner(LogsUploadOwner *owner) { return gOwner.exchange(owner); }
