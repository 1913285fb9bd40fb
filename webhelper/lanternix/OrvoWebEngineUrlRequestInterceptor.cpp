#include "webhelper/lanternix/OrvoWebEngineUrlRequestInterceptor.h"

#include <QMutexLocker>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

namespace {

constexpr int InterceptorHttpsPort = 443;

bool interceptorIsHttps(const QUrl &url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

OrvoWebEngineUrlRequestInterceptor::OrvoWebEngineUrlRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

void OrvoWebEngineUrlRequestInterceptor::setAccessToken(const QString &token) {
    QMutexLocker lock(&_mutex);
    _accessToken = token;
}

void OrvoWebEngineUrlRequestInterceptor::setTokenHost(const QUrl &page) {
    const bool bound = page.isValid() && interceptorIsHttps(page) && !page.host().isEmpty();
    QMutexLocker lock(&_mutex);
    _tokenHost = bound ? page.host().toLower() : QString();
    _tokenPort = bound ? page.port(InterceptorHttpsPort) : -1;
}

QString OrvoWebEngineUrlRequestInterceptor::tokenFor(const QUrl &url) const {
    QMutexLocker lock(&_mutex);
    if (_accessToken.isEmpty() || _tokenHost.isEmpty()) return QString();
    if (!interceptorIsHttps(url) || url.host().toLower() != _tokenHost ||
        url.port(InterceptorHttpsPort) != _tokenPort) {
        return QString();
    }
    return _accessToken;
}

bool OrvoWebEngineUrlRequestInterceptor::carriesToken(const QUrl &url) const {
    return !tokenFor(url).isEmpty();
}

void OrvoWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info) {
    const QString token = tokenFor(info.requestUrl());
    if (!token.isEmpty()) info.setHttpHeader("X-Access-Token", token.toUtf8());
}
