#pragma once

#include <QMap>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

class JxStanza;

namespace Xmpp {

class Message;
struct Dialog;
class XmppCallBack;

// Outcome of an asynchronous request of the XMPP layer.
enum XmppResult : int {
    XmppResultSuccess =
        0, // answered (IQ of type "result"), or a fire-and-forget request was written
    XmppResultFailure = 1, // answered with an error, or a fire-and-forget request was not written
    XmppResultTimeout = 2, // no answer within the request's waits and tries
};

// The callback of an asynchronous request. Each caller uses one of the six signatures;
// the others are never called for it. A null shared pointer means "no callback".
class XmppAbstractResultHandler {
public:
    // IQ requests and tracked presences: the request object, valid during the call only.
    virtual void operator()(XmppResult result, JxStanza *stanza) const = 0;
    // A sent chat message, with its message identifier.
    virtual void operator()(XmppResult result, QString msgId) const = 0;
    // A sent control message, once per carried message: peer name and message identifier.
    virtual void operator()(XmppResult result, QString peer, QString msgId) const = 0;
    // Background loads of a page of history or of a topic's messages.
    virtual void operator()(QString peer, QVector<QString> uids, void *context) const = 0;
    // Background search of stored messages.
    virtual void operator()(bool ok, int total, QVector<Xmpp::Message *> messages,
                            void *context) const = 0;
    // Background load of the chat list.
    virtual void operator()(QMap<QString, Xmpp::Dialog *> dialogs, void *context) const = 0;

    virtual ~XmppAbstractResultHandler() = default;
};

using XmppResultHandlerPtr = QSharedPointer<XmppAbstractResultHandler>;

// A handler bound to an owner. The owner is held through a guard that expires when the
// owner is destroyed (or revokes its callbacks), so a result that arrives late never
// reaches a destroyed object: owner() is then null.
class XmppOwnedResultHandler : public XmppAbstractResultHandler {
public:
    explicit XmppOwnedResultHandler(XmppCallBack *owner);

    // The owner while it lives; null once it has been destroyed.
    XmppCallBack *owner() const;

private:
    XmppCallBack *m_owner;
    std::weak_ptr<void> m_alive;
};

// Binds one member function of T to its owner. Exactly one of the six member pointers is
// set (by the constructor that takes it); a call through any other signature, or after
// the owner is gone, does nothing.
template <typename T>
class XmppResultHandlerOwnedReq : public XmppOwnedResultHandler {
public:
    using Slot0 = void (T::*)(XmppResult, JxStanza *);
    using Slot1 = void (T::*)(XmppResult, QString);
    using Slot2 = void (T::*)(XmppResult, QString, QString);
    using Slot3 = void (T::*)(QString, QVector<QString>, void *);
    using Slot4 = void (T::*)(bool, int, QVector<Xmpp::Message *>, void *);
    using Slot5 = void (T::*)(QMap<QString, Xmpp::Dialog *>, void *);

    XmppResultHandlerOwnedReq(T *owner, Slot0 f) : XmppOwnedResultHandler(owner), m_f0(f) {}
    XmppResultHandlerOwnedReq(T *owner, Slot1 f) : XmppOwnedResultHandler(owner), m_f1(f) {}
    XmppResultHandlerOwnedReq(T *owner, Slot2 f) : XmppOwnedResultHandler(owner), m_f2(f) {}
    XmppResultHandlerOwnedReq(T *owner, Slot3 f) : XmppOwnedResultHandler(owner), m_f3(f) {}
    XmppResultHandlerOwnedReq(T *owner, Slot4 f) : XmppOwnedResultHandler(owner), m_f4(f) {}
    XmppResultHandlerOwnedReq(T *owner, Slot5 f) : XmppOwnedResultHandler(owner), m_f5(f) {}

    void operator()(XmppResult r, JxStanza *s) const override {
        if (T *o = target(m_f0)) (o->*m_f0)(r, s);
    }
    void operator()(XmppResult r, QString id) const override {
        if (T *o = target(m_f1)) (o->*m_f1)(r, id);
    }
    void operator()(XmppResult r, QString peer, QString id) const override {
        if (T *o = target(m_f2)) (o->*m_f2)(r, peer, id);
    }
    void operator()(QString peer, QVector<QString> uids, void *ctx) const override {
        if (T *o = target(m_f3)) (o->*m_f3)(peer, uids, ctx);
    }
    void operator()(bool ok, int total, QVector<Xmpp::Message *> msgs, void *ctx) const override {
        if (T *o = target(m_f4)) (o->*m_f4)(ok, total, msgs, ctx);
    }
    void operator()(QMap<QString, Xmpp::Dialog *> dialogs, void *ctx) const override {
        if (T *o = target(m_f5)) (o->*m_f5)(dialogs, ctx);
    }

private:
    template <typename F>
    T *target(F f) const {
        if (!f) return nullptr;
        return static_cast<T *>(owner());
    }

    Slot0 m_f0 = nullptr;
    Slot1 m_f1 = nullptr;
    Slot2 m_f2 = nullptr;
    Slot3 m_f3 = nullptr;
    Slot4 m_f4 = nullptr;
    Slot5 m_f5 = nullptr;
};

// Mix-in of every object that receives asynchronous results. It owns the guard that its
// handlers watch: the guard dies with the object, so pending requests finish silently.
class XmppCallBack {
public:
    XmppCallBack() : m_alive(std::make_shared<char>(0)) {}
    // A copy is a different owner: it gets a guard of its own.
    XmppCallBack(const XmppCallBack &) : m_alive(std::make_shared<char>(0)) {}
    XmppCallBack &operator=(const XmppCallBack &) { return *this; }
    ~XmppCallBack() = default;

    template <typename T>
    QSharedPointer<XmppAbstractResultHandler> resultCallback(void (T::*f)(XmppResult, JxStanza *)) {
        return bind<T>(f);
    }
    template <typename T>
    QSharedPointer<XmppAbstractResultHandler> resultCallback(void (T::*f)(XmppResult, QString)) {
        return bind<T>(f);
    }
    template <typename T>
    QSharedPointer<XmppAbstractResultHandler> resultCallback(void (T::*f)(XmppResult, QString,
                                                                          QString)) {
        return bind<T>(f);
    }
    template <typename T>
    QSharedPointer<XmppAbstractResultHandler> resultCallback(void (T::*f)(QString, QVector<QString>,
                                                                          void *)) {
        return bind<T>(f);
    }
    template <typename T>
    QSharedPointer<XmppAbstractResultHandler>
    resultCallback(void (T::*f)(bool, int, QVector<Xmpp::Message *>, void *)) {
        return bind<T>(f);
    }
    template <typename T>
    QSharedPointer<XmppAbstractResultHandler>
    resultCallback(void (T::*f)(QMap<QString, Xmpp::Dialog *>, void *)) {
        return bind<T>(f);
    }

    static QSharedPointer<XmppAbstractResultHandler> noCallback() {
        return QSharedPointer<XmppAbstractResultHandler>();
    }

protected:
    // Makes every handler created so far inert. An heir calls this first thing in its
    // destructor when results could otherwise arrive while its own members are torn down.
    void revokeCallbacks() { m_alive = std::make_shared<char>(0); }

private:
    friend class XmppOwnedResultHandler;

    template <typename T, typename F>
    QSharedPointer<XmppAbstractResultHandler> bind(F f) {
        return QSharedPointer<XmppAbstractResultHandler>(
            new XmppResultHandlerOwnedReq<T>(static_cast<T *>(this), f));
    }

    std::shared_ptr<void> m_alive;
};

inline XmppOwnedResultHandler::XmppOwnedResultHandler(XmppCallBack *owner)
    : m_owner(owner),
      m_alive(owner ? std::weak_ptr<void>(owner->m_alive) : std::weak_ptr<void>()) {}

inline XmppCallBack *XmppOwnedResultHandler::owner() const {
    return m_alive.expired() ? nullptr : m_owner;
}

} // namespace Xmpp

Q_DECLARE_METATYPE(Xmpp::XmppResult)
