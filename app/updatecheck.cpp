#include "app/updatecheck.h"

#include "app/application.h"
#include "core/deploymentfile.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/version.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {

constexpr char kCheckPath[] = "/app/firmware/upgrade";
constexpr int kDefaultHttpsPort = 443;

// The platform whose package the update service is asked for: the one this program was
// built for, so that a downloaded package replaces it with its own kind. (The platform word of
// the settings names the client to the service at sign-in and in crash reports; it stays
// "mac" on every build and is no package name.)
constexpr const char *kBuiltModule = BuiltModule;

// What the update service knows this client by; the deployment may replace any of them.
struct Words {
    QString module = QString::fromLatin1(kBuiltModule);
    QString version; // empty: the running program's (known once its bundle was read)
};
Words gWords;

const char *const kWordKeys[] = {"update/deviceType", "update/module", "update/serialNumber",
                                 "update/currentVersion"};

QString serialNumber() { return cCurrentDevMode().isEmpty() ? cAppDevMode() : cCurrentDevMode(); }

} // namespace

UpdateCheck::UpdateCheck(Application *application, ApplicationUpdates *updates)
    : _application(application), _updates(updates) {
    _network.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connect(&_timer, &QTimer::timeout, this, [this] { startUpdateCheck(); });
    // After the download road's own handlers (connected when it was made).
    connect(application, &Application::updateReady, this, [this] {
        _timer.stop();
        Local::writeSettings();
    });
    connect(application, &Application::updateFailed, this, [] { Local::writeSettings(); });
    setUpdateSession(this);
}

UpdateCheck::~UpdateCheck() {
    setUpdateSession(nullptr);
    if (_reply) {
        disconnect(_reply, nullptr, this, nullptr);
        _reply->abort();
    }
}

void UpdateCheck::setRandomGenerator(QRandomGenerator *generator) { _random = generator; }

int UpdateCheck::armedMs() const { return _timer.isActive() ? _timer.interval() : -1; }

QString UpdateCheck::accessToken() const {
    QMutexLocker lock(&_sessionMutex);
    return _token;
}

QString UpdateCheck::applicationServerHost() const {
    QMutexLocker lock(&_sessionMutex);
    return _host;
}

void UpdateCheck::takeSession() {
    const Xmpp::XmppManager *manager = Xmpp::manager();
    const QString token =
        _tokenSource ? _tokenSource() : (manager ? manager->accessToken() : QString());
    QMutexLocker lock(&_sessionMutex);
    _token = token;
    _host = Xmpp::server().appSrvHost;
}

bool UpdateCheck::packageWaitsInFolder() const {
    const QDir folder(cWorkingDir() + QStringLiteral("zupdates"));
    if (!folder.exists()) return false;
    static const QRegularExpression pattern(
        QStringLiteral("^(zupdate|zmacupd|zmac32upd|zlinuxupd|zlinux32upd)\\d+$"),
        QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        if (pattern.match(file.fileName()).hasMatch()) return true;
    }
    return false;
}

void UpdateCheck::startUpdateCheck(bool forceWait, bool forceCheck) {
    _timer.stop();
    if ((_updates && _updates->downloadThread()) || _reply || !cAutoUpdate()) return;

    QRandomGenerator *random = _random ? _random : QRandomGenerator::global();
    const qint64 randomPart = random->bounded(kCheckPeriodSec);
    // In 32 bits as the stored time is: a last check far in the future (the clock was set
    // back) wraps or exceeds two periods, and counts as due.
    const int32 dueInSec =
        int32(quint32(qint64(cLastUpdateCheck()) + kCheckPeriodSec + randomPart - unixtime()));
    bool due = dueInSec <= 0 || dueInSec > 2 * kCheckPeriodSec;
    if (!due && !forceWait) due = packageWaitsInFolder();

    if (due || forceCheck) {
        sendRequest();
    } else {
        _timer.start((dueInSec + 5) * 1000);
    }
}

QUrl UpdateCheck::checkUrl() {
    const Xmpp::Server &server = Xmpp::server();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(server.appSrvHost);
    url.setPort(server.appSrvPort ? server.appSrvPort : kDefaultHttpsPort);
    url.setPath(QLatin1String(kCheckPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("device_type"), cUpdateDeviceType());
    query.addQueryItem(QStringLiteral("module"), gWords.module);
    query.addQueryItem(QStringLiteral("current_version"), gWords.version.isEmpty()
                                                              ? QString::fromLatin1(appVersionStr())
                                                              : gWords.version);
    query.addQueryItem(QStringLiteral("serial_number"), serialNumber());
    if (cDevVersion()) query.addQueryItem(QStringLiteral("dev"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

void UpdateCheck::sendRequest() {
    if (Xmpp::server().appSrvHost.isEmpty()) {
        LOG_W(QStringLiteral("App Error: no application server to ask for updates yet"));
        return;
    }
    takeSession();
    QNetworkRequest request(checkUrl());
    const QString token = accessToken();
    if (!token.isEmpty()) request.setRawHeader("X-Access-Token", token.toUtf8());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    const QList<QSslCertificate> extra = OrvoNetWork::extraCaCertificates();
    if (!extra.isEmpty()) tls.setCaCertificates(tls.caCertificates() + extra);
    request.setSslConfiguration(tls);
    // A server that never answers would otherwise hold back every later check of the run.
    request.setTransferTimeout(_replyTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    _reply = _network.get(request);
    QNetworkReply *reply = _reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == _reply) updateGotCurrent();
    });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, reply](QNetworkReply::NetworkError error) {
                if (reply == _reply) updateFailedCurrent(error);
            });
    // TLS errors are never ignored: the reply then ends with its error.
    LOG_I(QStringLiteral("Application Info: update check to %1").arg(QLatin1String(kCheckPath)));
    if (_application) emit _application->updateChecking();
}

void UpdateCheck::releaseReply() {
    if (!_reply) return;
    disconnect(_reply, nullptr, this, nullptr);
    _reply->deleteLater();
    _reply = nullptr;
}

void UpdateCheck::updateGotCurrent() {
    if (!_reply) return;
    if (_updates && _updates->downloadThread()) {
        releaseReply();
        return;
    }
    const QByteArray body = _reply->readAll();
    releaseReply();
    cSetLastUpdateCheck(unixtime());

    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const int code = answer.value(QStringLiteral("result_code")).toInt(0);
    if (code != 0 && code != 3) {
        if (_application) emit _application->updateLatest();
        startUpdateCheck(true, false);
        Local::writeSettings();
        return;
    }
    const QJsonObject info = answer.value(QStringLiteral("info")).toObject();
    _releaseNotes = info.value(QStringLiteral("release_notes")).toString();
    const QString url = info.value(QStringLiteral("firmware_url")).toString();
    if (!url.isEmpty()) {
        if (_updates) _updates->startDownload(url);
    } else if (_application) {
        // No package (or an answer that is not JSON): a view showing "checking" is told.
        emit _application->updateLatest();
    }
    startUpdateCheck(true, false);
    Local::writeSettings();
}

void UpdateCheck::updateFailedCurrent(QNetworkReply::NetworkError error) {
    LOG_W(QStringLiteral("App Error: could not get current version (update check): %1")
              .arg(int(error)));
    releaseReply();
    // The download road records the time of the failed check.
    if (_application) emit _application->updateFailed();
    startUpdateCheck(true, false);
}

void UpdateCheck::onServerDiscoverSucceed() { startUpdateCheck(false, true); }

void UpdateCheck::stopUpdate() {
    if (_reply) {
        QNetworkReply *reply = _reply;
        releaseReply();
        reply->abort();
    }
    if (_updates) _updates->stopDownload();
}

bool UpdateCheck::checkWords(const DeploymentFile &file, QString *error) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    for (const char *key : kWordKeys) {
        const QString name = QLatin1String(key);
        if (file.contains(name) && !word.match(file.value(name)).hasMatch()) {
            if (error) {
                *error = QStringLiteral("[update] %1: not a word of letters, digits, '.', '_' "
                                        "or '-'")
                             .arg(name.section(QLatin1Char('/'), 1));
            }
            return false;
        }
    }
    return true;
}

void UpdateCheck::loadWords(const DeploymentFile &file) {
    const auto take = [&file](const char *key, void (*set)(QString)) {
        if (file.contains(QLatin1String(key))) set(file.value(QLatin1String(key)));
    };
    take(kWordKeys[0], [](QString v) { cSetUpdateDeviceType(v); });
    take(kWordKeys[1], [](QString v) { gWords.module = v; });
    take(kWordKeys[2], [](QString v) { cSetAppDevMode(v); });
    take(kWordKeys[3], [](QString v) { gWords.version = v; });
}

void UpdateCheck::resetWords() {
    cSetUpdateDeviceType(QStringLiteral("Desktop"));
    cSetAppDevMode(QStringLiteral("Release"));
    gWords = Words();
}
