#include "protocol/KeyBundleIqs.h"

#include "protocol/ProtoBufIqSupport.h"

namespace Xmpp {

TX_IQ_DEFINE(MyKeyBundleQuery, "keysbundlequery", "keysbundlequery")
TX_IQ_DEFINE(FriendKeyBundleQuery, "friendkeysbundlequery", "friendkeysbundlequery")
TX_IQ_DEFINE(MucroomKeyBundleQuery, "mucroomkeysbundlequery", "mucroomkeysbundlequery")

MyKeyBundleQuery::MyKeyBundleQuery(qint32 times) : m_times(times) {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
MyKeyBundleQuery::~MyKeyBundleQuery() = default;

FriendKeyBundleQuery::FriendKeyBundleQuery(const qint32 &times, const QString &name)
    : m_times(times), m_name(name) {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
FriendKeyBundleQuery::~FriendKeyBundleQuery() = default;

MucroomKeyBundleQuery::MucroomKeyBundleQuery(const qint32 &times, const QString &name)
    : m_times(times), m_name(name) {
    setRequestType(JxIq::Get);
    detail::ownNames(this);
}
MucroomKeyBundleQuery::~MucroomKeyBundleQuery() = default;

} // namespace Xmpp
