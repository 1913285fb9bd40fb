#include "files/CloudNotices.h"

#include <atomic>

namespace cloudFile {
namespace {

std::atomic<CloudNotices *> gNotices{nullptr};

} // namespace

CloudNotices *cloudNotices() { return gNotices.load(); }

CloudNotices *setCloudNotices(CloudNotices *notices) { return gNotices.exchange(notices); }

} // namespace cloudFile
