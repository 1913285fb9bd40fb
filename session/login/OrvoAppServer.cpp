#include "session/login/OrvoAppServer.h"

#include "session/login/LoginSettings.h"

namespace Orvo_app_server {

const QString GetDepartment = QStringLiteral("/app/getdepartments");
const QString SeaweedRedirect = QStringLiteral("/app/seaweedfsdownload");
const QString OrvoLoginRequest = QStringLiteral("/app/desktopLogin");
const QString BelmarqSSOLogin = QStringLiteral("/api/sso/user");
const QString KorvYunSSOLogin = QStringLiteral("/api/oauth/sso/");
const QString LogCollectResult = QStringLiteral("/app/log/collect_result");
const QString DiscoveryServer = QStringLiteral("/app/get_server_https");
const QString ResetPasswordRequest = QStringLiteral("/app/reset_pwd_req");
const QString ResetPasswordSubmit = QStringLiteral("/app/reset_pwd_submit");
const QString RegisterUser = QStringLiteral("/app/register_user");
const QString RegisterVerifySMSCode = QStringLiteral("/app/register_verify_smscode");
const QString ParseUrlContent = QStringLiteral("/app/parse_content_url");
const QString GetQRCode = QStringLiteral("/app/get_qr_code");
const QString ChannelArticleUrl = QStringLiteral("/app/show_article");
const QString AppUpgrade = QStringLiteral("/app/firmware/upgrade");
const QString ShareParty = QStringLiteral("/app/query_appinfo");
const QString Ldap = QStringLiteral("/app/get_user");

QString PlombSSOLogin() {
    return LoginSettings::plombPathSegment() + QStringLiteral("/cas/auth/authToken");
}

QString appServerUrl(const QString &host, quint16 port, const QString &path) {
    QString url = QStringLiteral("https://") + host;
    if (port != 0) url += QLatin1Char(':') + QString::number(port);
    return url + path;
}

} // namespace Orvo_app_server
