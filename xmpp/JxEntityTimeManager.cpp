/*
 * Handles iq stanzas with an entity time payload: a get is answered with the current time, a set
 * with an error, and either way the parsed stanza is then announced by signal and consumed.
 */
#include "JxEntityTimeManager.h"

#include <QDomElement>

#include "JxClient.h"
#include "JxConstants.h"

JxEntityTimeManager::JxEntityTimeManager() = default;

QStringList JxEntityTimeManager::discoveryFeatures() const {
    return QStringList() << QLatin1String(ns_entity_time);
}

bool JxEntityTimeManager::handleStanza(const QDomElement &element) {
    if (element.tagName() != QLatin1String("iq") || !JxEntityTimeIq::isEntityTimeIq(element))
        return false;
    JxEntityTimeIq request;
    request.parse(element);
    if (request.type() == JxIq::Get) {
        // One reading of the clock gives both fields.
        const QDateTime local = QDateTime::currentDateTime();
        JxEntityTimeIq answer(JxIq::Result);
        answer.setId(request.id());
        answer.setTo(request.from());
        // For a local time of 14:00 at two hours east, utc is 12:00 and tzo is 7200.
        answer.setUtc(local.toUTC());
        answer.setTzo(local.offsetFromUtc());
        if (client()) client()->sendPacket(answer);
    } else if (request.type() == JxIq::Set) {
        JxIq answer(JxIq::Error);
        answer.setId(request.id());
        answer.setTo(request.from());
        JxStanza::Error error;
        error.setType(JxStanza::Error::Cancel);
        error.setCondition(JxStanza::Error::FeatureNotImplemented);
        answer.setError(error);
        if (client()) client()->sendPacket(answer);
    }
    // Reached for requests, results and errors alike, so receivers must check the type. Results
    // and errors get no reply, since XMPP forbids answering them.
    emit timeReceived(request);
    return true;
}
