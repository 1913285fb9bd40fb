#include "webhelper/lanternix/OrvoWebEnginePage.h"

#include "webhelper/lanternix/DeploymentAuthority.h"

#include <QWebEngineCertificateError>
#include <QtDebug>

OrvoWebEnginePage::OrvoWebEnginePage(QObject *parent) : QWebEnginePage(parent) {}

OrvoWebEnginePage::OrvoWebEnginePage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent) {}

bool OrvoWebEnginePage::certificateError(const QWebEngineCertificateError &error) {
    // The deployment's own application-server authority, which the engine does not know.
    if (error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
        lanternix::trustedByDeployment(error.certificateChain(), error.url().host())) {
        return true;
    }
    qDebug() << "certificateError:" << error.errorDescription() << error.url().host();
    return false;
}
