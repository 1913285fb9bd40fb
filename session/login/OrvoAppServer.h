#pragma once

// The paths of every request to the application server and to the partner single-sign-on
// services. Hosts and ports are never part of them: the application server's come from the
// server configuration, the partners' from its partner records.

#include <QString>

namespace Orvo_app_server {

extern const QString GetDepartment;         // declared; no request uses it
extern const QString SeaweedRedirect;       // download address in the chunked cloud store
extern const QString OrvoLoginRequest;      // desktop login request (GET with a query)
extern const QString BelmarqSSOLogin;       // Belmarq single sign-on
extern const QString KorvYunSSOLogin;       // Korv single sign-on; the token follows it
extern const QString LogCollectResult;      // report of a finished log collection
extern const QString DiscoveryServer;       // server discovery, on the discovery host
extern const QString ResetPasswordRequest;  // password reset: ask for a code
extern const QString ResetPasswordSubmit;   // password reset: submit code and password
extern const QString RegisterUser;          // sign-up
extern const QString RegisterVerifySMSCode; // sign-up: verify the SMS code
extern const QString ParseUrlContent;       // link or article preview
extern const QString GetQRCode;             // QR code of a profile
extern const QString ChannelArticleUrl;     // a channel article for the browser helper
extern const QString AppUpgrade;            // update check
extern const QString ShareParty;            // the application that shared content
extern const QString Ldap;                  // directory login: the user behind an ID

// Plomb single sign-on: the deployment's first path segment (a setting of the
// installation, LoginSettings::plombPathSegment) followed by "/cas/auth/authToken".
QString PlombSSOLogin();

// "https://" + host, then ":" + port when the port is not 0, then the path.
QString appServerUrl(const QString &host, quint16 port, const QString &path);

} // namespace Orvo_app_server
