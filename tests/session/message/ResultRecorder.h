#pragma once

// Records what the delivery engine reports to a sender's handler (header only).

#include "protocol/XmppResultHandler.h"

#include <QStringList>

namespace TestSupport {

class ResultRecorder : public Xmpp::XmppCallBack {
public:
    QStringList results; // "result:id" or "result:peer:id"
    void onSent(Xmpp::XmppResult r, QString id) {
        results << QStringLiteral("%1:%2").arg(r).arg(id);
    }
    void onCtrl(Xmpp::XmppResult r, QString peer, QString id) {
        results << QStringLiteral("%1:%2:%3").arg(r).arg(peer, id);
    }
};

} // namespace TestSupport
