/*
 * Remembers the ids of IQ gets and sets addressed to the own server, so that an incoming element
 * can be recognised as an awaited answer from its start tag alone. An id is dropped once its
 * answer is matched, when newer requests push it out, or on clear. The map from id to addressee
 * and the list of ids, oldest first, must change together.
 */
#include "JxOwnRequests.h"

#include "JxConfiguration.h"
#include "JxInputGuard.h"
#include "JxIq.h"

void JxOwnRequests::remember(const JxStanza &stanza, const JxConfiguration &configuration) {
    const auto *iq = dynamic_cast<const JxIq *>(&stanza);
    if (!iq || (iq->type() != JxIq::Get && iq->type() != JxIq::Set) || iq->id().isEmpty()) return;
    const QString domain = configuration.domain();
    const QString to = iq->to();
    // The dot keeps lookalikes out: for example.org, chat.example.org passes but notexample.org
    // does not.
    const bool ownServer = to.isEmpty() || to.compare(domain, Qt::CaseInsensitive) == 0 ||
                           to.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive) ||
                           to.compare(configuration.jidBare(), Qt::CaseInsensitive) == 0;
    if (!ownServer || domain.isEmpty()) return;
    // A reused id keeps its place in the order and takes the new addressee; listed twice, its
    // older copy would evict the live entry.
    if (!m_pending.contains(iq->id())) m_order.append(iq->id());
    m_pending.insert(iq->id(), to);
    while (m_order.size() > kMaxPending) m_pending.remove(m_order.takeFirst());
}

bool JxOwnRequests::takeAnswer(const QByteArray &startTag, const JxConfiguration &configuration) {
    // Most top-level elements are messages and presences, and most of the time nothing is
    // awaited: those are told apart without reading the tag's attributes.
    if (m_pending.isEmpty() || !startTag.startsWith("<iq")) return false;
    QByteArray name;
    const QHash<QByteArray, QByteArray> attributes =
        JxInputGuard::startTagAttributes(startTag, &name);
    // The prefix test above also lets through longer names such as "<iqx".
    if (name != "iq") return false;
    const QByteArray type = attributes.value(QByteArrayLiteral("type"));
    if (type != "result" && type != "error") return false;
    const QString id = QString::fromUtf8(attributes.value(QByteArrayLiteral("id")));
    const auto found = m_pending.constFind(id);
    if (found == m_pending.constEnd()) return false;
    // The server stamps the sender: an answer from anyone but the addressee is not one.
    const QString from = QString::fromUtf8(attributes.value(QByteArrayLiteral("from")));
    const QString to = found.value();
    const QString bare = configuration.jidBare();
    // Only requests with no addressee or to the own account may be answered without a sender or by
    // the domain; others need an exact match, ignoring case.
    const bool server = to.isEmpty() || to.compare(bare, Qt::CaseInsensitive) == 0;
    const bool fromAddressee =
        from.compare(to, Qt::CaseInsensitive) == 0 ||
        (server && (from.isEmpty() || from.compare(bare, Qt::CaseInsensitive) == 0 ||
                    from.compare(configuration.domain(), Qt::CaseInsensitive) == 0));
    if (!fromAddressee) return false;
    // Each request is answered once: a repeat of the id finds nothing, while a wrong sender has
    // already returned and leaves the entry waiting.
    m_pending.remove(id);
    m_order.removeOne(id);
    return true;
}

void JxOwnRequests::clear() {
    m_pending.clear();
    m_order.clear();
}
