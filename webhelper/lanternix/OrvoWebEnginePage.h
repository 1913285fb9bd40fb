#pragma once

// The helper's web page. Certificate errors are never passed over: a request whose
// certificate does not verify fails, whatever the error, unless the engine refused the chain
// only for its authority and the deployment's application-server authority verifies it for
// the page's host (DeploymentAuthority.h).

#include <QWebEnginePage>

class OrvoWebEnginePage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit OrvoWebEnginePage(QObject *parent = nullptr);
    OrvoWebEnginePage(QWebEngineProfile *profile, QObject *parent = nullptr);

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;
};
