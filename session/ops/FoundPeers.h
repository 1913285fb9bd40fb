#pragma once

// What the channel and bot searches do with the records of an answer: each becomes known
// to the peer registry (a held peer is filled from it, else the registry makes one), and
// its name is listed in the answer's order. Subscriptions are not touched.

#include "core/logs.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"

#include <QStringList>

namespace Xmpp {

// `lookup` yields the held or stored peer of a name, `add` registers a new one from a
// temporary (announcing it), `updated` announces a held one; `takes` says whether a held
// peer is filled from the record (it is announced either way).
template <typename Kind, typename Records, typename Takes>
QStringList registerFoundPeers(const Records &records, Kind *(Peers::*lookup)(const QString &),
                               Kind *(Peers::*add)(Kind *, bool),
                               void (PeerEvents::*updated)(const QString &), Takes takes) {
    QStringList names;
    Peers *peers = peerData();
    for (const auto &record : records) {
        const QString name = QString::fromStdString(record.inner_id());
        // A record without a name would become a peer every other nameless record
        // overwrites; it is not a peer anyone can open.
        if (name.isEmpty()) {
            LOG_W(QStringLiteral("search answer holds a record without inner id, skipped."));
            continue;
        }
        if (Kind *held = (peers->*lookup)(name)) {
            if (takes(*held, record)) held->parse(record);
            (peerEvents()->*updated)(name);
        } else {
            Kind found(name);
            found.parse(record);
            (peers->*add)(&found, true);
        }
        names.append(name);
    }
    return names;
}

} // namespace Xmpp
