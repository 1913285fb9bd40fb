#pragma once

// Values of the login layer that belong to a deployment of the service rather than to the
// program, read from the deployment file's section [login] (INI form):
//
//   [login]
//   platform = desktop.osx              ; the platform word of the SASL exchange
//   discoveryHost = app.tessaly.im      ; discovered when nothing else is known
//   enterpriseSuffix = .ent.tessaly.im  ; host suffix of enterprise-deployment codes
//   standardSuffix = .tessaly.im        ; host suffix of every other code
//   enterpriseCodes = acme, globex      ; codes served by the enterprise deployment
//   codeHosts = initech=disc.initech.example:443, hooli=10.0.0.7:30149
//   probeHost = www.example.com         ; looked up at start to tell whether there is a network
//   plombPath = /plomb                  ; first path segment of the Plomb sign-on
//   partnerPlainHttp = false            ; partner sign-on over plain HTTP (never the token)
//   mobileAppUrl = https://tessaly.im/app ; the page of the mobile app the code login names
//   appServerCaFile = appserver-ca.pem  ; authorities trusted for HTTPS besides the system's
//   xmppCaFile = xmpp-ca.pem            ; authorities pinned for the XMPP server
//   signupSmslessCode = 1234            ; the code a sign-up submits without SMS (4 digits)
//   signupPasscode = 123456             ; the passcode of a new account (6 digits)
//
// Paths are relative to the deployment file's folder. Keys that are absent keep their
// values; a refused file changes nothing.

#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

class DeploymentFile;

namespace LoginSettings {

bool check(const DeploymentFile &file, const QString &folder, QString *error = nullptr);
bool load(const DeploymentFile &file, const QString &folder, QString *error = nullptr);
// The built-in values.
void reset();

QString platform();
void setPlatform(const QString &platform);

QString discoveryHost();
QString enterpriseSuffix();
QString standardSuffix();
QStringList enterpriseCodes();
// code -> "host:port"
QMap<QString, QString> codeHosts();
void setDiscovery(const QString &defaultHost, const QString &enterpriseSuffix,
                  const QString &standardSuffix, const QStringList &enterpriseCodes,
                  const QMap<QString, QString> &codeHosts);

QString plombPathSegment();
// The https address of the mobile app's page; empty (the default) for none.
QString mobileAppUrl();
void setMobileAppUrl(const QString &url);
bool partnerPlainHttp();
void setPartnerPlainHttp(bool plain);

// The code a sign-up submits where the server sends no SMS, and the passcode every new
// account is registered with. Neither has a default (a code every installation shares is
// no verification): empty when the deployment sets none, and the sign-up refuses then.
QString signupSmslessCode();
void setSignupSmslessCode(const QString &code);
QString signupPasscode();
void setSignupPasscode(const QString &passcode);

// Pinned for the XMPP server, after the built-in resources.
QList<QSslCertificate> xmppCaCertificates();
void setXmppCaCertificates(const QList<QSslCertificate> &certificates);

// True for "host" or "host:port": letters, digits, "." and "-" in the host, 1 to 65535 as
// the port. Codes and hosts typed or read from a file are taken only in this form.
bool isHostPort(const QString &text);

} // namespace LoginSettings
