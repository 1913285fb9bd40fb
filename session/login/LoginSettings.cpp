#include "session/login/LoginSettings.h"

#include "core/deploymentfile.h"
#include "session/login/OrvoNetWork.h"
#include "session/registry/NetworkMonitoring.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <tuple>

namespace LoginSettings {
namespace {

struct State {
    QString platform = QStringLiteral("desktop.osx");
    QString discoveryHost = QStringLiteral("app.tessaly.im");
    QString enterpriseSuffix = QStringLiteral(".ent.tessaly.im");
    QString standardSuffix = QStringLiteral(".tessaly.im");
    QStringList enterpriseCodes;
    QMap<QString, QString> codeHosts;
    QString plombPath = QStringLiteral("/plomb");
    bool partnerPlainHttp = false;
    QList<QSslCertificate> xmppCas;
    QString probeHost;    // empty: the network probe keeps its own
    QString mobileAppUrl; // empty: the code step's text links nowhere
    QString signupSmslessCode;
    QString signupPasscode;
};

QMutex gMutex;
State &state() {
    static State s;
    return s;
}

bool fail(QString *error, const QString &why) {
    if (error) *error = why;
    return false;
}

QStringList splitList(const QString &text) {
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (!item.isEmpty()) out << item;
    }
    return out;
}

bool isSuffix(const QString &s) {
    return s.startsWith(QLatin1Char('.')) && isHostPort(s.mid(1)) && !s.contains(QLatin1Char(':'));
}

// Reads a PEM file of certificates; relative paths are taken from the deployment's folder.
bool readCertificates(const QString &folder, const QString &path, QList<QSslCertificate> *out,
                      QString *error) {
    const QString full = QDir(folder).absoluteFilePath(path);
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("certificate file %1 cannot be read").arg(full));
    const QList<QSslCertificate> certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certs.isEmpty())
        return fail(error,
                    QStringLiteral("certificate file %1 holds no PEM certificate").arg(full));
    *out = certs;
    return true;
}

struct Parsed {
    State state;
    bool hasAppCas = false;
    QList<QSslCertificate> appCas;
};

bool parse(const DeploymentFile &file, const QString &folder, Parsed *out, QString *error) {
    {
        QMutexLocker lock(&gMutex);
        out->state = state();
    }
    State &s = out->state;
    auto has = [&](const char *key) { return file.contains(QStringLiteral("login/") + key); };
    auto value = [&](const char *key) {
        return file.value(QStringLiteral("login/") + key).trimmed();
    };
    if (has("platform")) {
        s.platform = value("platform");
        if (s.platform.isEmpty()) return fail(error, QStringLiteral("login/platform is empty"));
    }
    if (has("discoveryHost")) {
        s.discoveryHost = value("discoveryHost");
        if (!isHostPort(s.discoveryHost))
            return fail(error, QStringLiteral("login/discoveryHost is not a host[:port]"));
    }
    if (has("enterpriseSuffix")) {
        s.enterpriseSuffix = value("enterpriseSuffix");
        if (!isSuffix(s.enterpriseSuffix))
            return fail(error, QStringLiteral("login/enterpriseSuffix is not a dot and a domain"));
    }
    if (has("standardSuffix")) {
        s.standardSuffix = value("standardSuffix");
        if (!isSuffix(s.standardSuffix))
            return fail(error, QStringLiteral("login/standardSuffix is not a dot and a domain"));
    }
    if (has("enterpriseCodes")) s.enterpriseCodes = splitList(value("enterpriseCodes"));
    if (has("codeHosts")) {
        s.codeHosts.clear();
        for (const QString &item : splitList(value("codeHosts"))) {
            const int eq = item.indexOf(QLatin1Char('='));
            const QString code = item.left(eq).trimmed();
            const QString host = item.mid(eq + 1).trimmed();
            if (eq <= 0 || !host.contains(QLatin1Char(':')) || !isHostPort(host))
                return fail(
                    error,
                    QStringLiteral("login/codeHosts: \"%1\" is not code=host:port").arg(item));
            s.codeHosts.insert(code, host);
        }
    }
    if (has("probeHost")) {
        s.probeHost = value("probeHost");
        if (!isHostPort(s.probeHost) || s.probeHost.contains(QLatin1Char(':')))
            return fail(error, QStringLiteral("login/probeHost is not a host"));
    }
    if (has("plombPath")) {
        s.plombPath = value("plombPath");
        static const QRegularExpression segment(QStringLiteral("^(/[A-Za-z0-9._~-]+)*\\z"));
        if (!segment.match(s.plombPath).hasMatch())
            return fail(error, QStringLiteral("login/plombPath is not a path"));
    }
    if (has("mobileAppUrl")) {
        s.mobileAppUrl = value("mobileAppUrl");
        const QUrl url(s.mobileAppUrl, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
            s.mobileAppUrl.contains(QLatin1Char('"')) || s.mobileAppUrl.contains(QLatin1Char(']')))
            return fail(error, QStringLiteral("login/mobileAppUrl is not an https address"));
    }
    if (has("partnerPlainHttp")) {
        const QString v = value("partnerPlainHttp").toLower();
        if (v != QLatin1String("true") && v != QLatin1String("false"))
            return fail(error, QStringLiteral("login/partnerPlainHttp is not true or false"));
        s.partnerPlainHttp = v == QLatin1String("true");
    }
    for (const auto &[key, digits, field] :
         {std::make_tuple("signupSmslessCode", 4, &s.signupSmslessCode),
          std::make_tuple("signupPasscode", 6, &s.signupPasscode)}) {
        if (!has(key)) continue;
        *field = value(key);
        static const QRegularExpression number(QStringLiteral("^[0-9]+\\z"));
        if (field->size() != digits || !number.match(*field).hasMatch())
            return fail(
                error,
                QStringLiteral("login/%1 is not %2 digits").arg(QLatin1String(key)).arg(digits));
    }
    if (has("xmppCaFile") && !readCertificates(folder, value("xmppCaFile"), &s.xmppCas, error))
        return false;
    if (has("appServerCaFile")) {
        out->hasAppCas = true;
        if (!readCertificates(folder, value("appServerCaFile"), &out->appCas, error)) return false;
    }
    return true;
}

} // namespace

bool check(const DeploymentFile &file, const QString &folder, QString *error) {
    Parsed parsed;
    return parse(file, folder, &parsed, error);
}

bool load(const DeploymentFile &file, const QString &folder, QString *error) {
    Parsed parsed;
    if (!parse(file, folder, &parsed, error)) return false;
    {
        QMutexLocker lock(&gMutex);
        state() = parsed.state;
    }
    if (parsed.hasAppCas) OrvoNetWork::setExtraCaCertificates(parsed.appCas);
    if (!parsed.state.probeHost.isEmpty()) NetworkMonitoring::setProbeHost(parsed.state.probeHost);
    return true;
}

void reset() {
    QMutexLocker lock(&gMutex);
    state() = State();
}

#define LOCKED_READ(expr)                                                                          \
    QMutexLocker lock(&gMutex);                                                                    \
    return state().expr

QString platform() { LOCKED_READ(platform); }
void setPlatform(const QString &platform) {
    QMutexLocker lock(&gMutex);
    state().platform = platform;
}
QString discoveryHost() { LOCKED_READ(discoveryHost); }
QString enterpriseSuffix() { LOCKED_READ(enterpriseSuffix); }
QString standardSuffix() { LOCKED_READ(standardSuffix); }
QStringList enterpriseCodes() { LOCKED_READ(enterpriseCodes); }
QMap<QString, QString> codeHosts() { LOCKED_READ(codeHosts); }
void setDiscovery(const QString &defaultHost, const QString &enterprise, const QString &standard,
                  const QStringList &codes, const QMap<QString, QString> &hosts) {
    QMutexLocker lock(&gMutex);
    State &s = state();
    s.discoveryHost = defaultHost;
    s.enterpriseSuffix = enterprise;
    s.standardSuffix = standard;
    s.enterpriseCodes = codes;
    s.codeHosts = hosts;
}
QString plombPathSegment() { LOCKED_READ(plombPath); }
QString mobileAppUrl() { LOCKED_READ(mobileAppUrl); }
void setMobileAppUrl(const QString &url) {
    QMutexLocker lock(&gMutex);
    state().mobileAppUrl = url;
}
bool partnerPlainHttp() { LOCKED_READ(partnerPlainHttp); }
void setPartnerPlainHttp(bool plain) {
    QMutexLocker lock(&gMutex);
    state().partnerPlainHttp = plain;
}
QString signupSmslessCode() { LOCKED_READ(signupSmslessCode); }
void setSignupSmslessCode(const QString &code) {
    QMutexLocker lock(&gMutex);
    state().signupSmslessCode = code;
}
QString signupPasscode() { LOCKED_READ(signupPasscode); }
void setSignupPasscode(const QString &passcode) {
    QMutexLocker lock(&gMutex);
    state().signupPasscode = passcode;
}
QList<QSslCertificate> xmppCaCertificates() { LOCKED_READ(xmppCas); }
void setXmppCaCertificates(const QList<QSslCertificate> &certificates) {
    QMutexLocker lock(&gMutex);
    state().xmppCas = certificates;
}

#undef LOCKED_READ

bool isHostPort(const QString &text) {
    static const QRegularExpression form(
        // "\z", not "$": "$" also matches before a final line break, which let "host\n" through.
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::([0-9]{1,5}))?\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    // A name no host can have (an empty label, one over 63 characters or with a hyphen at an
    // end, over 253 characters in all) is no address.
    const QString host = text.left(m.capturedLength(1) ? m.capturedStart(1) - 1 : text.size());
    if (host.size() > 253) return false;
    for (const QStringRef &label : host.splitRef(QLatin1Char('.')))
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
    if (m.capturedLength(1) == 0) return true;
    const int port = m.captured(1).toInt();
    return port >= 1 && port <= 65535;
}

} // namespace LoginSettings
