#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/E2EMessageDecryption.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/GroupTopManager.h"
#include "session/sync/ManagerPushFollowUps.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxRosterManager.h"

#include <QDateTime>
#include <QThread>

namespace Xmpp {
namespace {
XmppManager *gManager = nullptr;
}

// What the protocol layer learns of the session: the own name and the service domain.
// Registered before the first request goes out: without it the IQ engine cannot tell the
// own server's answers from anyone else's and refuses them.
class XmppManager::Services : public SessionServices {
public:
    QString selfName() const override { return Xmpp::selfName(); }
    QString xmppDomain() const override { return server().xmppDomain; }

    SessionServices *previous = nullptr;
    // Received encrypted chat messages decrypt through the key store while they are parsed.
    E2EMessageDecryption decryption;
    MessageDecryption *previousDecryption = nullptr;
};

XmppManager::XmppManager() : m_client(new JxClient()) {
    qRegisterMetaType<XmppAuthFailCode>("XmppAuthFailCode");
    qRegisterMetaType<XmppStreamError>("XmppStreamError");
    qRegisterMetaType<Xmpp::XmppResult>("Xmpp::XmppResult");

    m_services = new Services();
    m_services->previous = setSessionServices(m_services);
    m_services->previousDecryption = setMessageDecryption(&m_services->decryption);
    if (!gManager) gManager = this;

    LOG_I(
        QStringLiteral("xmpp working thread %1").arg(quintptr(QThread::currentThreadId()), 0, 10));
    m_orvoConnectState = OrvoConnectNone;

    // The whole XMPP trace of the process goes to one file, named once at creation. The
    // stream writes structure only: texts appear as their lengths, SASL payloads not at all.
    JxLogger *logger = m_client->logger();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(unixtime()).toLocalTime();
    logger->setLogFilePath(JxLogger::traceFilePath(cWorkingDir(), now));
    logger->setMessageTypes(JxLogger::AnyMessage);
    logger->setLoggingType(JxLogger::FileLogging);

    m_client->configuration().setStreamSecurityMode(JxConfiguration::TlsMandatory);

    // The client's own roster, entity-time and discovery extensions come first; ours follow
    // in this order, and the first that accepts a stanza consumes it.
    m_iqManager = new XmppIqManager();
    m_client->addExtension(m_iqManager);
    m_presenceManager = new XmppPresenceManager();
    m_client->addExtension(m_presenceManager);
    m_messageManager = new XmppMessageManager();
    m_client->addExtension(m_messageManager);
    auto *pushes = new XmppInfoSyncManager();
    m_client->addExtension(pushes);

    connect(m_client, &JxClient::connected, this, &XmppManager::onXmppConnected);
    connect(m_client, &JxClient::disconnected, this, &XmppManager::onXmppDisconnected);
    connect(m_client, &JxClient::presenceReceived, this, &XmppManager::onXmppPresenceReceived);
    connect(m_client, &JxClient::iqReceived, this, &XmppManager::onXmppIqReceived);
    connect(m_client, &JxClient::error, this, &XmppManager::onXmppError);
    connect(m_client, &JxClient::saslError, this, &XmppManager::onSaslError);
    connect(m_client, &JxClient::sslErrors, this, &XmppManager::onSslErrors);
    JxRosterManager *roster = m_client->rosterManager();
    connect(roster, &JxRosterManager::presenceChanged, this, &XmppManager::onPresenceChanged);
    connect(roster, &JxRosterManager::rosterReceived, this, &XmppManager::onRosterReceived);
    connect(roster, &JxRosterManager::itemAdded, this, &XmppManager::onRosterAdded);
    connect(roster, &JxRosterManager::itemChanged, this, &XmppManager::onRosterAdded);
    connect(roster, &JxRosterManager::itemRemoved, this, &XmppManager::onRosterRemoved);

    m_iqManager->attachManager(this);
    m_messageManager->attachManager(this);
    pushes->attachManager(this, m_client);
    {
        auto *followUps = new ManagerPushFollowUps(this);
        pushes->setSectionSyncs(followUps);
        pushes->setFriendRequests(followUps);
    }
    connectKeyBundleSignals();
    installSessionPushes();
    connectSyncSignals();
    connectReceiveRoad();
    installControlSink();
    connectGroupAttentionSignals();
    GroupTopManager::shareInstance()->init(this);
}

XmppManager::~XmppManager() {
    revokeCallbacks();
    disconnectReceiveRoad();
    if (gManager == this) gManager = nullptr;
    delete m_client; // and with it the extensions
    if (sessionServices() == m_services) setSessionServices(m_services->previous);
    if (messageDecryption() == &m_services->decryption)
        setMessageDecryption(m_services->previousDecryption);
    delete m_services;
}

int XmppManager::state() const {
    if (m_stateSource) return m_stateSource();
    switch (m_client->state()) {
    case JxClient::ConnectingState: return 1;
    case JxClient::ConnectedState: return 2;
    default: return 0;
    }
}

void XmppManager::updateOrvoConnectState(quint32 state) {
    m_orvoConnectState = state;
    emit orvoConnectStateChanged();
}

void XmppManager::clear() {
    const bool had = !m_userSubscriptions.isEmpty() || !m_groupApprovalRecords.isEmpty();
    m_userSubscriptions.clear();
    m_groupApprovalRecords.clear();
    if (had) emit userAndGroupInform();
}

void XmppManager::addUserSubscription(const QString &user, const QString &text) {
    m_userSubscriptions.insert(user, text);
    emit userAndGroupInform();
}

void XmppManager::onXmppPresenceReceived() {}

void XmppManager::onXmppIqReceived() {}

XmppInfoSyncManager *XmppManager::infoSyncManager() const {
    return m_client->findExtension<XmppInfoSyncManager>();
}

XmppManager *manager() { return gManager; }

bool connected() { return gManager && gManager->state() == 2; }

} // namespace Xmpp
