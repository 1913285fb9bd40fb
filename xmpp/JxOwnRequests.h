#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class JxConfiguration;
class JxStanza;

// The own requests (get and set) a stream sent to the server or its services, by id with the
// address they went to, until their answer starts: the input guard holds such an answer to
// the answer bounds (JxInputGuard::isAnswer). The oldest are forgotten beyond kMaxPending.
class JxOwnRequests {
public:
    // Remembers a stanza just sent when it is such a request (to the configured domain, one of
    // its services or the own account).
    void remember(const JxStanza &stanza, const JxConfiguration &configuration);
    // Whether a top-level start tag, as the guard captured it, begins the answer (a result or
    // an error, from the addressee) to a remembered request; that request is then forgotten.
    bool takeAnswer(const QByteArray &startTag, const JxConfiguration &configuration);
    // Requests of an earlier stream are never answered on a new one.
    void clear();

private:
    static constexpr int kMaxPending = 4096;

    QHash<QString, QString> m_pending;
    QList<QString> m_order;
};
