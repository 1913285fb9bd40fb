#include "webhelper/lanternix/OrvoWebEnginePage.h"

#include <QWebEngineCertificateError>
#include <QtDebug>

OrvoWebEnginePage::OrvoWebEnginePage(QObject *parent) : QWebEnginePage(parent) {}

OrvoWebEnginePage::OrvoWebEnginePage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent) {}

bool OrvoWebEnginePage::certificateError(const QWebEngineCertificateError &error) {
    qDebug() << "certificateError:" << error.errorDescription() << error.url().host();
    return false;
}
