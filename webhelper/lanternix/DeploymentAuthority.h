#pragma once

// The authority of the application server that the main program's deployment file names
// ("[login] appServerCaFile" of <main bundle>/Contents/Resources/deployment.ini, a path
// relative to that file's folder): a deployment with a private application server trusts
// its authority as deployment data, and the helper shows that server's article pages, so it
// trusts the same authority. The web engine knows only the system's authorities; a page
// whose chain the engine refuses for its authority alone is accepted when the deployment's
// authority verifies it for the page's host. No other certificate error is passed over.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace lanternix {

// Reads the deployment's authority for the helper in `executableFolder` (inside the main
// program's bundle) and keeps it for `trustedByDeployment`; none when the file or the key is
// missing or holds no certificate. Call once at start.
void loadDeploymentAuthority(const QString &executableFolder);
// The certificates of the authority kept, or none.
QList<QSslCertificate> deploymentAuthority();
// Installs `authority` in place of what loadDeploymentAuthority kept.
void setDeploymentAuthority(const QList<QSslCertificate> &authority);

// Whether the chain (the page's certificate first) verifies for `host` against the kept
// authority; false without one.
bool trustedByDeployment(const QList<QSslCertificate> &chain, const QString &host);

} // namespace lanternix
