/*
 * Turns each callback of the control sink interface into one text line appended to a public list,
 * so a test can check which callbacks ran, with what arguments and in what order. Each override
 * flattens its arguments to strings and hands them to one private helper, which builds the line.
 * Nothing is forwarded or answered, and the list is not cleared here, so lines gather over the
 * object's whole life.
 */
#pragma once

// A recording stand-in of the session manager as the control dispatch sees it: every call
// as one line "name:arg,arg,...".

#include "session/message/ControlMessageSink.h"
#include "session/message/Message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace TestSupport {

class FakeControlSink : public Xmpp::ControlMessageSink {
public:
    QStringList calls;

    void recvReceiptReceived(const QString &p, const QString &id) override { add("recv", {p, id}); }
    void readReceiptReceived(const QString &p, const QString &id) override { add("read", {p, id}); }
    // The ids are joined with '|' because the comma already separates arguments: peer u2 with ids
    // a and b gives "burn:u2,a|b", and an empty list gives "burn:u2,".
    void burnReceiptReceived(const QString &p, const QStringList &ids) override {
        add("burn", {p, ids.join('|')});
    }
    void groupSomeoneReadReceiptReceived(const QString &g, const QString &id) override {
        add("someoneRead", {g, id});
    }
    void groupAllReadReceiptReceived(const QString &g, const QString &id) override {
        add("allRead", {g, id});
    }
    void groupSomeoneBurntReceiptReceived(const QString &g, const QString &id) override {
        add("someoneBurnt", {g, id});
    }
    void groupAllBurntReceiptReceived(const QString &g, const QString &id) override {
        add("allBurnt", {g, id});
    }
    void remoteDestroyReceived(const QString &p, const QStringList &ids) override {
        add("destroyed", {p, ids.join('|')});
    }
    void peerRemoteDestroyReceived(const QString &p, const QString &who, quint64 t) override {
        add("peerDestroyed", {p, who, QString::number(t)});
    }
    void destroyKeptWhileAway(const QString &p, const QStringList &ids, const QString &who,
                              quint64 t) override {
        add("keptWhileAway", {p, ids.join('|'), who, QString::number(t)});
    }
    // Only the number of callees is kept, and the flags become 1 or 0: two callees with v true and
    // conf false end the line in ",2,1,0".
    void incomingVoipCall(const QString &p, const QString &c, const QString &s,
                          const QString &caller, const QList<QVariant> &callees, bool v,
                          bool conf) override {
        add("call", {p, c, s, caller, QString::number(callees.size()), QString::number(v),
                     QString::number(conf)});
    }
    void incomingVoipKick(const QString &p, const QString &c, const QString &caller,
                          const QList<QVariant> &callees) override {
        add("kick", {p, c, caller, QString::number(callees.size())});
    }
    // Unlike the call and the kick, the callees leave no trace here, not even their number.
    void incomingVoipAudioCtrl(const QString &p, const QString &c, const QString &caller,
                               const QList<QVariant> &, bool f) override {
        add("audio", {p, c, caller, QString::number(f)});
    }
    void incomingVoipVideoCtrl(const QString &p, const QString &c, const QString &caller,
                               const QList<QVariant> &, bool f) override {
        add("video", {p, c, caller, QString::number(f)});
    }
    void translateAttention(const QString &from, const QString &body) override {
        add("attention", {from, body});
    }
    // A null message gives "tip:null,". Content that is not a JSON object, or has no "source"
    // string, leaves the second argument empty. The message is neither kept nor deleted.
    void newMessageReceived(Xmpp::Message *m) override {
        // The taker is the tip's source, inside its JSON content.
        const QString source =
            m ? QJsonDocument::fromJson(m->content().toUtf8()).object().value("source").toString()
              : QString();
        add("tip", {m ? m->with() : QStringLiteral("null"), source});
    }
    void logsCollectionCmdReceived(const QString &id, const QString &s, const QString &e) override {
        add("logs", {id, s, e});
    }
    // Recorded under another name than the method's; "destroyed" is the line of
    // remoteDestroyReceived.
    void messageDestroyed(const QString &p, const QStringList &ids, const QString &sid) override {
        add("sendDestroyReceipt", {p, ids.join('|'), sid});
    }
    // The label "peerDestroyed" belongs to peerRemoteDestroyReceived, so an expectation must use
    // the longer name here.
    void peerDestroyed(const QString &p, const QString &u, const QString &sid) override {
        add("sendPeerDestroyReceipt", {p, u, sid});
    }
    void acknowledgeAndConfirmMessage(const QString &uid, const QString &sid) override {
        add("ack", {uid, sid});
    }

private:
    // Arguments are not escaped, so one argument "a,b" and two arguments "a" and "b" give the same
    // line.
    void add(const char *name, const QStringList &args) {
        calls << QString::fromLatin1(name) + QLatin1Char(':') + args.join(QLatin1Char(','));
    }
};

} // namespace TestSupport
