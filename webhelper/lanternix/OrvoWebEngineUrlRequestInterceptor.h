#pragma once

// Adds the user's access token to the requests of the page that was shown with it. It sits
// on the engine's default profile, so it sees every request of every page of the process,
// on the thread the engine calls it on (its network thread, or the user-interface thread
// when installed with `setUrlRequestInterceptor`); the token and its host are set on the
// user-interface thread each time a page is shown, and both are kept under a mutex.
//
// The token goes only where the page shown with it came from, over https: the same host
// (compared in lower case) and the same port. An http page, another port of the same host
// or any other host (the pages a page loads from elsewhere, links that open here from a
// chat) get none, and neither does any request while the token or the host is empty.
// Nothing else of a request is changed; none is blocked or redirected.

#include <QMutex>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;

class OrvoWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit OrvoWebEngineUrlRequestInterceptor(QObject *parent = nullptr);

    void setAccessToken(const QString &token);
    // The page shown with the token: an https address binds the token to its host and port;
    // any other address binds it to nothing.
    void setTokenHost(const QUrl &page);

    // Whether a request for the address would carry the token now.
    bool carriesToken(const QUrl &url) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    // The token when it goes to the address, else an empty text.
    QString tokenFor(const QUrl &url) const;

    mutable QMutex _mutex;
    QString _accessToken;
    QString _tokenHost;
    int _tokenPort = -1;
};
