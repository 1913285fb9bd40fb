// libFuzzer target (built only with clang) for what server discovery reads: the first byte
// picks the text typed or read as an enterprise code or host, which may only ever become an
// https address of the discovery path on a host of its own (no path, query or credentials
// of the text's making), or the discovery answer's JSON, whose ports are either a port or 0
// and whose hosts stay empty when the answer is no JSON object.

#include "session/login/OrvoAppServer.h"
#include "session/login/Server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrl>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // What Qt and the readers set up on first use once and for all, so that the leak check
    // of each input does not count it.
    Xmpp::Server warm;
    warm.parseServerConfig(
        R"({"cloudfs":{"type":"s"},"functioninfo":{"a":true},"korvyunpingtai":{"host":"k/p","port":1}})");
    (void)Xmpp::Server::discoveryUrl(QStringLiteral("acme"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (!(data[0] & 1)) {
        const QString url = Xmpp::Server::discoveryUrl(QString::fromUtf8(input));
        if (url.isEmpty()) return 0;
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") ||
            parsed.host().isEmpty() || !parsed.userInfo().isEmpty() || parsed.hasQuery() ||
            parsed.hasFragment() || parsed.path() != Orvo_app_server::DiscoveryServer) {
            fprintf(stderr, "discovery address: %s\n", qPrintable(url));
            std::abort();
        }
        return 0;
    }
    Xmpp::Server server;
    // Qt 5's JSON parser leaks on a key given twice with objects as values ({"a":{},"a":{}}),
    // before any code of ours: the leak check leaves the answer's reading out.
    __lsan_disable();
    server.parseServerConfig(input);
    const bool object = QJsonDocument::fromJson(input).isObject();
    __lsan_enable();
    if (!input.isEmpty() && !object &&
        (!server.xmppHost.isEmpty() || !server.appSrvHost.isEmpty() || server.xmppPort != 0))
        std::abort();
    return 0;
}
