#include "session/ops/RezaDuvir.h"

#include "core/logs.h"
#include "core/types.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/payloadAccount.h"
#include "session/login/XmppManager.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace Xmpp {
namespace {

// Within this time the same check asked again is the one already on its way: the dialog
// may ask twice for one confirmation.
constexpr quint64 kRepeatWindowMs = 1000;

} // namespace

RezaDuvir::RezaDuvir() {
    qRegisterMetaType<Xmpp::SecurityAuthFailCode>("Xmpp::SecurityAuthFailCode");
    follow();
}

RezaDuvir::~RezaDuvir() = default;

void RezaDuvir::follow() {
    XmppManager *current = manager();
    if (current == m_manager) return;
    if (m_manager) disconnect(m_manager, nullptr, this, nullptr);
    m_manager = current;
    if (current)
        connect(current, &XmppManager::velskOperateReceived, this,
                &RezaDuvir::onVelskOperateReceived);
}

QString RezaDuvir::authenticate(const QString &user, const QString &passcode) {
    const quint64 now = getms();
    const QString digest = md5String(passcode);
    follow();
    if (!m_pendingId.isEmpty() && user == m_user && digest == m_passcodeDigest &&
        now - m_sentAt < kRepeatWindowMs)
        return m_pendingId;
    m_user = user;
    m_passcodeDigest = digest;
    m_pendingId = m_manager ? m_manager->queryVelsk(user) : QString();
    m_sentAt = now;
    // Nothing on its way: nothing to compare later.
    if (m_pendingId.isEmpty()) m_passcodeDigest.clear();
    return m_pendingId;
}

void RezaDuvir::onVelskOperateReceived(XmppResult result, QString id, int operation, QString text) {
    if (m_pendingId.isEmpty() || id != m_pendingId) {
        LOG_I(QStringLiteral("onVelskOperateReceived other request %1 -> %2").arg(m_pendingId, id));
        return;
    }
    m_pendingId.clear();
    const QString digest = m_passcodeDigest;
    m_passcodeDigest.clear();
    if (operation != operateVelskIq::OperateQuery) return;
    if (result != XmppResultSuccess) {
        LOG_E(QStringLiteral("onVelskOperateReceived failed %1").arg(int(result)));
        emit authFailed(id, SecurityAuthFailUnavailable);
        return;
    }
    const wire::OfVelskDataResponse response =
        protobuf::velsk::queryVelskResponseFrom(text.toLocal8Bit());
    if (!response.has_result()) {
        LOG_E(QStringLiteral("onVelskOperateReceived failed has no result"));
        emit authFailed(id, SecurityAuthFailUnavailable);
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_E(QStringLiteral("onVelskOperateReceived failed return code != 0"));
        emit authFailed(id, SecurityAuthFailUnavailable);
        return;
    }
    if (!response.has_velskdata()) {
        LOG_E(QStringLiteral("onVelskOperateReceived failed has no velskdata"));
        emit authFailed(id, SecurityAuthFailUnavailable);
        return;
    }
    // The record keeps the lower-case digest; any other spelling is another value.
    if (digest == QString::fromStdString(response.velskdata().passcode())) emit authSucceed(id);
    else emit authFailed(id, SecurityAuthFailMismatch);
}

RezaDuvir *security() {
    static RezaDuvir *instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        instance = new RezaDuvir();
        // Its answers come on the user-interface thread, whoever asked for it first.
        if (QCoreApplication *app = QCoreApplication::instance())
            if (instance->thread() != app->thread()) instance->moveToThread(app->thread());
    });
    return instance;
}

} // namespace Xmpp
