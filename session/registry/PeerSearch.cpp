// The local peer search and the member order by department, over the peer registry.

#include "session/registry/Peers.h"

#include "lang/lang.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"

#include <QSet>

namespace Xmpp {

bool matchFiledKey(QList<QSharedPointer<PeerFilterFieldInfo>> *hits, const QString &key,
                   const QString &value, const QString &valueKey, const QString &label) {
    if (!hits || key.isEmpty() || value.isEmpty() || label.isEmpty()) return false;
    const int pos = value.indexOf(key, 0, Qt::CaseSensitive);
    if (pos < 0 && (valueKey.isEmpty() || !valueKey.contains(key, Qt::CaseSensitive))) return false;
    auto info = QSharedPointer<PeerFilterFieldInfo>::create(label, value);
    if (pos >= 0) {
        info->matchStart = pos;
        info->matchEnd = pos + key.size();
    }
    hits->append(info);
    return true;
}

namespace {

struct Field {
    QString value;
    QString key;
    LangKey label;
};

// Walks the names once each, collecting the fields of each peer that match.
template <typename Fields>
QList<QSharedPointer<FilterPeerResult>> search(const QStringList &names, const QString &key,
                                               Fields fields) {
    QList<QSharedPointer<FilterPeerResult>> results;
    QSet<QString> seen;
    for (const QString &name : names) {
        if (name.isEmpty() || seen.contains(name)) continue;
        QList<Field> list;
        if (!fields(name, list)) continue;
        seen.insert(name);
        auto result = QSharedPointer<FilterPeerResult>::create(name);
        for (const Field &f : qAsConst(list))
            matchFiledKey(&result->fields, key, f.value, f.key, lang(f.label));
        if (!result->fields.isEmpty()) results.append(result);
    }
    return results;
}

} // namespace

QList<QSharedPointer<FilterPeerResult>> Peers::filterUserByKey(const QString &key) {
    return search(contacts(), key, [this](const QString &name, QList<Field> &fields) {
        User *u = user(name);
        if (!u) return false;
        // A department known only by id takes its name from the directory now, so the user
        // can be found by it in this same search.
        if (u->departmentChars().isEmpty() && u->departmentID() != 0 && u->department().isEmpty()) {
            const QString department =
                DepartmentManager::shareInstance()->departmentNameByID(u->departmentID());
            if (!department.isEmpty()) u->setDepartment(department);
        }
        fields = {
            {u->nickname(), u->nickNameChars(), lng_profile_nickname},
            {u->alias(), u->aliasChars(), lng_profile_alias},
            {u->remark(), u->remarkChars(), lng_profile_signature_section},
            {u->location(), u->locationChars(), lng_settings_region},
            {u->orvoId(), QString(), lng_profile_orvoid},
            {u->showPhone() == Peer::On ? u->name() : QString(), QString(),
             lng_profile_phoneNumber},
            {u->department(), u->departmentChars(), lng_profile_department},
            {u->departmentGroup(), u->departmentGroupChars(), lng_profile_department_group},
        };
        return true;
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterGroupByKey(const QString &key) {
    return search(joinedGroups(), key, [this](const QString &name, QList<Field> &fields) {
        Group *g = group(name);
        if (!g) return false;
        fields = {
            {g->nickname(), g->nicknameChars(), lng_profile_groupname},
            {g->news(), g->newsChars(), lng_profile_news_section},
            {g->orvoId(), QString(), lng_profile_orvoid},
        };
        // A group is also found by its owner's name.
        if (User *owner = user(g->owner())) {
            fields.append({owner->nickname(), owner->nickNameChars(), lng_profile_nickname});
            fields.append({owner->alias(), owner->aliasChars(), lng_profile_alias});
        }
        return true;
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterChannelByKey(const QString &key) {
    return search(subsribedChannels(), key, [this](const QString &name, QList<Field> &fields) {
        Channel *c = channel(name);
        if (!c) return false;
        fields = {
            {c->nickname(), c->nicknameChars(), lng_channel_nickname},
            {c->orvoId(), QString(), lng_channel_id_text},
            {c->organization(), c->organizationChars(), lng_channel_organization_channel},
        };
        return true;
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterPeerByKey(const QString &key) {
    QList<QSharedPointer<FilterPeerResult>> results;
    if (key.isEmpty()) return results;
    QSet<QString> seen;
    const auto take = [&](const QList<QSharedPointer<FilterPeerResult>> &list) {
        for (const auto &result : list) {
            if (!result || result->name.isEmpty() || seen.contains(result->name)) continue;
            seen.insert(result->name);
            results.append(result);
        }
    };
    take(filterUserByKey(key));
    take(filterGroupByKey(key));
    take(filterChannelByKey(key));
    return results;
}

QStringList Peers::sortUsersByNameList(const QStringList &names) {
    constexpr double kNone = 1e-5;
    struct Entry {
        QString name;
        QString key;
        double number;
    };
    // The keys are read once per name rather than once per comparison.
    QVector<Entry> sorted;
    for (const QString &name : names) {
        const User *u = user(name);
        if (!u) continue;
        const Entry entry{name, u->displayNameChars(), double(u->sortNumber())};
        int at = 0;
        for (; at < sorted.size(); ++at) {
            const Entry &other = sorted.at(at);
            if (entry.number > kNone) {
                if (other.number < kNone || other.number > entry.number) break;
            } else if (other.number <= kNone &&
                       QString::compare(entry.key, other.key, Qt::CaseInsensitive) < 0) {
                break;
            }
        }
        sorted.insert(at, entry);
    }
    QStringList result;
    result.reserve(sorted.size());
    for (const Entry &entry : qAsConst(sorted)) result.append(entry.name);
    return result;
}

} // namespace Xmpp
