// The session manager's requests on the own public profile: nickname, avatar, phone
// visibility, screenshot punishment, duty, labels, department and department group, and
// the check of the password the session signed in with; and the own settings as the
// server answers them.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/AccountIqs.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/payloadConfigSync.h"
#include "session/ops/IqRequest.h"
#include "session/sync/UserSettings.h"
#include "session/traffic/IqReply.h"
#include "xmpp/JxConfiguration.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 3;

// The IQ of one profile field: one field of the request message per IQ.
template <typename Iq>
Iq *ownPublicIq(Iq *iq, const QByteArray &payload) {
    iq->setRequestType(JxIq::Set);
    iq->setEle(SetUserPublic::eleName);
    iq->setXmlns(SetUserPublic::xlns);
    iq->setContent(QString::fromLatin1(payload));
    return iq;
}

// A field whose answer nobody reads.
bool sendOwnPublic(XmppIqManager *engine, const QByteArray &payload) {
    return sendIq(engine, ownPublicIq(new SetUserPublic, payload), XmppCallBack::noCallback(),
                  kWait, kTries)
        .written;
}

// The answer to a department change; `what` names the field in the log lines.
IqReply readDepartmentReply(XmppResult result, JxStanza *stanza, const char *what) {
    const QString name = QLatin1String("set department ") + QLatin1String(what);
    wire::UserPublicSetResponse response;
    return readIqReply(result, stanza,
                       {name + QStringLiteral(" Result failed! resultIq null"),
                        QStringLiteral("%1 ") + name + QStringLiteral(" failed(%2)"),
                        QStringLiteral("%1 ") + name + QStringLiteral(" timeout(%2)"),
                        name + QStringLiteral(" !res.has_result()"),
                        name + QStringLiteral(" failed.")},
                       &response);
}

} // namespace

bool XmppManager::checkOldPassword(const QString &text) const {
    return text == m_client->configuration().password();
}

bool XmppManager::setNickname(const QString &nickname) {
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetNickname(nickname));
}

bool XmppManager::setAvatar(const QString &thumbnail, const QString &full) {
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetAvatar(full, thumbnail));
}

bool XmppManager::setShowPhone(bool on) {
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetShowNumber(on));
}

bool XmppManager::setScreenshotPunishment(bool on) {
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetScreenshotPunish(on));
}

bool XmppManager::setUserDuty(const QString &duty) {
    if (!connected()) return false;
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetDuty(duty));
}

bool XmppManager::setUserLabel(const QString &labels) {
    if (!connected()) return false;
    return sendOwnPublic(m_iqManager, protobuf::configSync::userPublicSetLabel(labels));
}

QString XmppManager::setDepartmentID(quint64 departmentId) {
    auto *iq = ownPublicIq(new SetDepartment(departmentId),
                           protobuf::configSync::userPublicSetRequestDepartment(departmentId));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onSetDepartmentResult), kWait,
                  kTries)
        .idIfWritten();
}

void XmppManager::onSetDepartmentResult(XmppResult result, JxStanza *stanza) {
    const IqReply reply = readDepartmentReply(result, stanza, "id");
    const auto *iq = dynamic_cast<SetDepartment *>(reply.iq);
    const unsigned long long id = iq ? iq->departmentID() : 0;
    emit setDepartmentIDResult(reply.ok(), id, reply.ok() ? reply.id : reply.text);
}

QString XmppManager::setDepartmentGroup(const QString &group) {
    auto *iq = ownPublicIq(new SetDepartmentGroup(group),
                           protobuf::configSync::userPublicSetRequestDepartmentGroup(group));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onSetDepartmentGroupResult), kWait,
                  kTries)
        .idIfWritten();
}

void XmppManager::onSetDepartmentGroupResult(XmppResult result, JxStanza *stanza) {
    const IqReply reply = readDepartmentReply(result, stanza, "group");
    const auto *iq = dynamic_cast<SetDepartmentGroup *>(reply.iq);
    const QString group = iq ? iq->departmentGroup() : QString();
    emit setDepartmentGroupResult(reply.ok(), group, reply.ok() ? reply.id : reply.text);
}

void XmppManager::onUserSettingsFetched(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<UserSettingsIq *>(stanza);
    const QString id = stanza ? stanza->id() : QString();
    if (result != XmppResultSuccess || !iq) {
        LOG_W(QStringLiteral("users settings fetched %1 failed(%2)").arg(id).arg(int(result)));
        return;
    }
    const QMap<QString, QVariant> settings = iq->settingsMap();
    // A reply without a settings object is not taken for settings that are all off.
    if (settings.isEmpty()) {
        LOG_W(QStringLiteral("users settings fetched %1 without settings").arg(id));
        return;
    }
    const QString own = userSettingsName();
    UserSettings &cached = userSettings(own, false);
    const UserSettings before = cached;
    cached.load(settings);
    // A failed write is logged where it failed; the cache holds the answer either way.
    (void)saveUserSettings(own);
    emit peersSelfUpdated();
    announceSwitchChanges(before);
}

} // namespace Xmpp
