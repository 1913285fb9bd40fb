/*
 * Works out the account's roles in a group, the order in which members and applicants are listed,
 * and whether an ID text is acceptable. The functions keep nothing between calls. Both ordering
 * functions look names up in the peer registry and leave out the ones it does not know.
 */
#include "main/profile/profilegrouprules.h"

#include "app/apputils.h"
#include "lang/lang.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"

ProfileGroupRoles profileGroupRoles(Xmpp::Group &group, const QString &self) {
    ProfileGroupRoles roles;
    // Without an account name no test is made and all three roles stay false.
    if (self.isEmpty()) return roles;
    roles.owner = group.owner() == self;
    roles.manager = group.managers().contains(self);
    roles.member = group.members().contains(self);
    return roles;
}

QStringList profileGroupMemberOrder(Xmpp::Group &group) {
    Xmpp::Peers *peers = Xmpp::peerData();
    const QVariantMap &managers = group.managers();
    QStringList managerNames, others;
    QString owner;
    // The walk is already sorted, and appending keeps that order inside each group. With members
    // a, b, c, d, owner b and manager c the result is b, c, a, d.
    for (const QString &name : peers->sortUsersByNameList(group.members())) {
        const Xmpp::User *user = peers->user(name);
        if (!user) continue;
        // Managers first: an owner also listed as a manager stands among the managers.
        if (managers.contains(user->name())) {
            managerNames.append(user->name());
        } else if (user->name() == group.owner()) {
            owner = user->name();
        } else {
            others.append(user->name());
        }
    }
    QStringList ordered;
    if (!owner.isEmpty()) ordered.append(owner);
    return ordered + managerNames + others;
}

QStringList profileGroupApplicantOrder(const QMap<QString, QString> &requests) {
    Xmpp::Peers *peers = Xmpp::peerData();
    QStringList ordered;
    QStringList shown;
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        const Xmpp::User *user = peers->user(it.key());
        if (!user) continue;
        const QString name = user->displayName();
        // An insertion sort over two lists that must stay aligned: shown holds the display names
        // compared, ordered the user names returned. With Ann and Bob shown, a new bob passes Ann,
        // stops at Bob and goes in at index 1.
        int at = 0;
        while (at < shown.size() && shown.at(at).compare(name, Qt::CaseInsensitive) < 0) ++at;
        ordered.insert(at, user->name());
        shown.insert(at, name);
    }
    return ordered;
}

bool profileGroupOrvoIdValid(const QString &id, QString *error) {
    // Length is tested before content, so a text that breaks both rules gets the length message.
    if (id.size() < 4 || id.size() > 20) {
        if (error) *error = lang(lng_set_grouporvoid_length_invalid);
        return false;
    }
    if (!App::checkOrvoIDValid(id)) {
        if (error) *error = lang(lng_set_grouporvoid_content_invalid);
        return false;
    }
    return true;
}
