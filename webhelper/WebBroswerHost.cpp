/*
 * Holds a plain pointer to the host, which it neither owns nor deletes; null at first.
 */
#include "webhelper/WebBroswerHost.h"

namespace {
WebBroswerHost *installedHost = nullptr;
} // namespace

WebBroswerHost *webBroswerHost() { return installedHost; }

WebBroswerHost *setWebBroswerHost(WebBroswerHost *host) {
    WebBroswerHost *before = installedHost;
    installedHost = host;
    return before;
}
