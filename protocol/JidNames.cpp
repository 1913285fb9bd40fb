#include "protocol/JidNames.h"

#include <QDateTime>

#include <atomic>

namespace Xmpp {
namespace Utils {

QString jidToName(const QString &jid) { return jid.section(QLatin1Char('@'), 0, 0); }

QString groupUserJidToUserName(const QString &jid) { return jid.section(QLatin1Char('/'), -1, -1); }

QString pondraJidToName(const QString &jid) { return jid.section(QLatin1Char('.'), 0, 0); }

QString jidToBareJid(const QString &jid) { return jid.section(QLatin1Char('/'), 0, 0); }

QString nameToBareJid(const QString &name, const QString &domain) {
    return name + QLatin1Char('@') + domain;
}

QString groupNameToJid(const QString &name, const QString &domain) {
    return name + QLatin1String("@conference.") + domain;
}

QString channelNameToJid(const QString &name, const QString &domain) {
    return name + QLatin1String("@channel.") + domain;
}

QString botNameToJid(const QString &name, const QString &domain) {
    return name + QLatin1String("@bot.") + domain;
}

QString pondraBareJid(const QString &name, const QString &domain) {
    return name + QLatin1Char('.') + domain;
}

QString phoneToName(const QString &phone) { return QLatin1Char('u') + phone; }

QString nameToPhone(const QString &name) { return name.section(QLatin1Char('u'), -1, -1); }

QString newGroupName(const QString &prefix) {
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load(std::memory_order_relaxed), next = 0;
    do {
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return prefix + QLatin1Char('_') + QString::number(next);
}

} // namespace Utils
} // namespace Xmpp
