#pragma once

// The small callback HTTP and HTTPS client through which the program talks to the
// application server (discovery, the desktop login request and the other paths of
// OrvoAppServer.h) and, before login, to the partner single-sign-on services.
//
// A caller hands over a URL, a form text or a query map, a completion callback and optional
// raw headers, and gets the reply handle back at once; the callback runs on the
// user-interface thread when the reply has finished. It gets the reply with its error,
// status and body unread, and must not delete it.
//
// HTTPS is always verified (trusted chain, matching host name, TLS 1.2 or later): a
// certificate that fails makes the callback see a failed reply. The session's access token
// travels only on HTTPS requests to the application server of the server configuration.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <functional>

class QNetworkReply;
class QObject;
class QUrl;

namespace OrvoNetWork {

enum RequestType : int { RequestPost = 0, RequestGet = 1 };

// The option callers pass; 2 is that of a verified peer (Xmpp::Server::shouldAuthSSL).
// Verification does not depend on it: every HTTPS request is verified.
enum RequestOption : quint32 { RequestOptionNone = 0, RequestOptionVerifyPeer = 2 };

using Callback = std::function<void(QNetworkReply *reply)>;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// Sends a request: POST with the text as form body, or GET with the text as query. The
// flag, not the URL's own scheme, picks "http://" or "https://"; one trailing "/" or "?"
// of the address is dropped, and a GET always appends "?". Extra headers are set after the
// access token, in order (a later one of the same name wins). Returns the reply, which is
// also the key for cancel, or null for a null or empty URL (nothing is sent then).
QObject *http(RequestType type, bool https, const QString &url, const QString &text,
              Callback callback, quint32 option = RequestOptionVerifyPeer,
              const Headers &headers = Headers());
QObject *httpPost(const QString &url, const QString &form, Callback callback,
                  quint32 option = RequestOptionVerifyPeer, const Headers &headers = Headers());
QObject *httpsPost(const QString &url, const QString &form, Callback callback,
                   quint32 option = RequestOptionVerifyPeer, const Headers &headers = Headers());
QObject *httpGet(const QString &url, const QMap<QString, QString> &query, Callback callback,
                 quint32 option = RequestOptionVerifyPeer, const Headers &headers = Headers());
QObject *httpsGet(const QString &url, const QMap<QString, QString> &query, Callback callback,
                  quint32 option = RequestOptionVerifyPeer, const Headers &headers = Headers());

// "k1=v1&k2=v2" with the keys in ascending order, keys and values percent-encoded, so that
// "&", "=", "#" or "+" in a value cannot add or change parameters. Also the form body text.
QString buildQuery(const QMap<QString, QString> &query);

// Forgets the request of that reply (its address): its callback will not run.
void cancel(quint64 key);
inline quint64 replyKey(const QObject *reply) { return quint64(quintptr(reply)); }

// The TLS set-up of every HTTPS request: the peer verified, TLS 1.2 or later, the system's
// authorities and the extra ones below.
QSslConfiguration verifiedSslConfiguration();

// Whether the address is an HTTPS one of the application server of the server configuration
// (its host and port): the only place the session's access token may go.
bool isApplicationServer(const QUrl &url);

// Certificate authorities trusted besides the system's, for a deployment whose application
// server has a private CA (and for tests). Empty by default.
void setExtraCaCertificates(const QList<QSslCertificate> &certificates);
QList<QSslCertificate> extraCaCertificates();

// Sets the client up; the first request calls it.
void init();
// Tears the client down (at exit); requests afterwards are refused.
void destory();

// Number of requests whose callback is still to run.
int pendingCount();

} // namespace OrvoNetWork
