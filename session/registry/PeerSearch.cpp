// The local peer search and the member order by department, over the peer registry. It runs
// on the window's thread, which assigns the peers' names: it reads them in place (their views).

#include "session/registry/Peers.h"

#include "lang/lang.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace Xmpp {

namespace {

// The key as the field tests read it, taken apart once per search.
class SearchKey {
public:
    // A pinyin key keeps no blanks, so the key of a name of several words, as the chat-list
    // filter hands it ("road crew" for "Road crew"), is looked for there without its blanks:
    // with them it could never match, and the raw name differs from it in case.
    explicit SearchKey(const QString &key) : _key(key), _compact(withoutBlanks(key)) {}
    int size() const { return int(_key.size()); }

    // The first place of the key in text, case-sensitive, -1 when absent.
    int indexIn(const QString &text) const { return find(_key, text); }
    // Whether the key is in a field's pinyin key.
    bool inPinyinKey(const QString &valueKey) const { return find(_compact, valueKey) >= 0; }

private:
    static QString withoutBlanks(const QString &key) {
        if (!key.contains(QLatin1Char(' '))) return key;
        QString compact = key;
        compact.remove(QLatin1Char(' '));
        return compact;
    }

    // The fields are short names, so a plain scan for the key's first unit beats a skip
    // table, whose set-up and calls cost more than the few units it skips.
    static int find(const QString &key, const QString &text) {
        const int n = int(text.size()), m = int(key.size());
        if (m == 0 || m > n) return -1;
        const QChar *hay = text.constData();
        const QChar *needle = key.constData();
        const QChar first = needle[0];
        for (int i = 0, last = n - m; i <= last; ++i) {
            if (hay[i] != first) continue;
            if (std::equal(needle + 1, needle + m, hay + i + 1)) return i;
        }
        return -1;
    }

    const QString _key;
    const QString _compact;
};

// Appends the record of a matched field.
Q_NEVER_INLINE void appendHit(QList<QSharedPointer<PeerFilterFieldInfo>> *hits, int pos,
                              int keySize, const QString &value, const QString &label) {
    auto info = QSharedPointer<PeerFilterFieldInfo>::create(label, value);
    if (pos >= 0) {
        info->matchStart = pos;
        info->matchEnd = pos + keySize;
    }
    hits->append(info);
}

// The field test: the key in the raw value, else in its pinyin key; a match appends a record
// with the key's place in the raw value (0 and 0 when only the pinyin key matched). Most
// fields of most peers are empty or do not match: those cost a few comparisons in line and
// allocate nothing.
inline bool matchField(QList<QSharedPointer<PeerFilterFieldInfo>> *hits, const SearchKey &key,
                       const QString &value, const QString &valueKey, const QString &label) {
    if (!hits || value.isEmpty() || label.isEmpty() || key.size() == 0) return false;
    const int pos = key.indexIn(value);
    if (pos < 0 && !key.inPinyinKey(valueKey)) return false;
    appendHit(hits, pos, key.size(), value, label);
    return true;
}

// Equal texts, in line: the search compares each group's owner with the one before.
bool sameText(const QString &a, const QString &b) {
    return a.size() == b.size() &&
           (a.constData() == b.constData() || std::equal(a.begin(), a.end(), b.begin()));
}

} // namespace

bool matchFiledKey(QList<QSharedPointer<PeerFilterFieldInfo>> *hits, const QString &key,
                   const QString &value, const QString &valueKey, const QString &label) {
    return matchField(hits, SearchKey(key), value, valueKey, label);
}

namespace {

using Hits = QList<QSharedPointer<PeerFilterFieldInfo>>;

// The peers' objects and the texts they hold lie scattered over the heap, and a search over
// ten thousand of them spends most of its time waiting for memory: the texts a peer's test
// reads are asked for some peers ahead, first where the object keeps them, then (once that
// is near) their characters. texts(peer) names them; nothing is read that the test would not
// read, and a text not yet at hand only costs the wait it would have cost anyway.
constexpr int kFieldsAhead = 8;
constexpr int kCharactersAhead = 4;

template <typename Kind, typename Texts>
inline void prefetchFields(const std::vector<Kind *> &peers, size_t at, Texts texts) {
    if (at >= peers.size() || !peers[at]) return;
    for (const QString *text : texts(peers[at])) __builtin_prefetch(text);
}

template <typename Kind, typename Texts>
inline void prefetchCharacters(const std::vector<Kind *> &peers, size_t at, Texts texts) {
    if (at >= peers.size() || !peers[at]) return;
    for (const QString *text : texts(peers[at]))
        __builtin_prefetch(const_cast<QString *>(text)->data_ptr());
}

// Tests each stored peer of the names once, in list order: peers holds the lookup of each
// name (null: not stored, or a name met before), fields(peer, hits) tests its fields, whose
// texts texts(peer) lists for the prefetch. The search runs on every key typed, over every
// contact, group and channel: nothing is allocated for a peer that does not match.
template <typename Kind, typename Texts, typename Fields>
QList<QSharedPointer<FilterPeerResult>>
search(const QStringList &names, const std::vector<Kind *> &peers, Texts texts, Fields fields) {
    QList<QSharedPointer<FilterPeerResult>> results;
    Hits hits; // handed over to a result on a match, which leaves it empty again
    for (int i = 0; i < int(peers.size()); ++i) {
        prefetchFields(peers, size_t(i + kFieldsAhead), texts);
        prefetchCharacters(peers, size_t(i + kCharactersAhead), texts);
        Kind *peer = peers[size_t(i)];
        if (!peer) continue;
        fields(peer, hits);
        if (hits.isEmpty()) continue;
        // A short key matches thousands of peers: room for all that are left, made once,
        // rather than growing the list through a dozen reallocations.
        if (results.isEmpty()) results.reserve(int(peers.size()) - i);
        auto result = QSharedPointer<FilterPeerResult>::create(names.at(i));
        result->fields = std::move(hits);
        hits = Hits();
        results.append(result);
    }
    return results;
}

} // namespace

QList<QSharedPointer<FilterPeerResult>> Peers::filterUserByKey(const QString &key) {
    const SearchKey matcher(key);
    // Labels in the current language, read once per search.
    const QString nickname = lang(lng_profile_nickname), alias = lang(lng_profile_alias),
                  remark = lang(lng_profile_signature_section),
                  location = lang(lng_settings_region), orvoId = lang(lng_profile_orvoid),
                  phone = lang(lng_profile_phoneNumber), department = lang(lng_profile_department),
                  departmentGroup = lang(lng_profile_department_group);
    QStringList names;
    const std::shared_ptr<const std::vector<User *>> users = searchUsers(names);
    const auto texts = [](const User *u) {
        return std::array<const QString *, 12>{
            &u->departmentChars(),     &u->nicknameView(),
            &u->nickNameChars(),       &u->aliasView(),
            &u->aliasChars(),          &u->remark(),
            &u->remarkChars(),         &u->location(),
            &u->locationChars(),       &u->department(),
            &u->departmentGroupView(), &u->departmentGroupChars()};
    };
    return search<User>(names, *users, texts, [&](User *u, Hits &hits) {
        // A department known only by id takes its name from the directory now, so the user
        // can be found by it in this same search.
        if (u->departmentChars().isEmpty() && u->departmentID() != 0 && u->department().isEmpty()) {
            const QString known =
                DepartmentManager::shareInstance()->departmentNameByID(u->departmentID());
            if (!known.isEmpty()) u->setDepartment(known);
        }
        matchField(&hits, matcher, u->nicknameView(), u->nickNameChars(), nickname);
        matchField(&hits, matcher, u->aliasView(), u->aliasChars(), alias);
        matchField(&hits, matcher, u->remark(), u->remarkChars(), remark);
        matchField(&hits, matcher, u->location(), u->locationChars(), location);
        matchField(&hits, matcher, u->orvoId(), QString(), orvoId);
        if (u->showPhone() == Peer::On) matchField(&hits, matcher, u->name(), QString(), phone);
        matchField(&hits, matcher, u->department(), u->departmentChars(), department);
        matchField(&hits, matcher, u->departmentGroupView(), u->departmentGroupChars(),
                   departmentGroup);
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterGroupByKey(const QString &key) {
    const SearchKey matcher(key);
    const QString groupName = lang(lng_profile_groupname), news = lang(lng_profile_news_section),
                  orvoId = lang(lng_profile_orvoid), nickname = lang(lng_profile_nickname),
                  alias = lang(lng_profile_alias);
    QStringList names;
    const std::shared_ptr<const std::vector<Group *>> groups = searchGroups(names);
    QString ownerName;
    User *ownerUser = nullptr;
    bool haveOwner = false;
    const auto texts = [](const Group *g) {
        return std::array<const QString *, 5>{&g->nicknameView(), &g->nicknameChars(), &g->news(),
                                              &g->newsChars(), &g->ownerView()};
    };
    return search<Group>(names, *groups, texts, [&](Group *g, Hits &hits) {
        matchField(&hits, matcher, g->nicknameView(), g->nicknameChars(), groupName);
        matchField(&hits, matcher, g->news(), g->newsChars(), news);
        matchField(&hits, matcher, g->orvoId(), QString(), orvoId);
        // A group is also found by its owner's name. Most groups share a few owners (the own
        // account's groups above all): the owner met last is not looked up again.
        if (!haveOwner || !sameText(g->ownerView(), ownerName)) {
            ownerName = g->ownerView();
            ownerUser = user(ownerName);
            haveOwner = true;
        }
        if (User *owner = ownerUser) {
            matchField(&hits, matcher, owner->nicknameView(), owner->nickNameChars(), nickname);
            matchField(&hits, matcher, owner->aliasView(), owner->aliasChars(), alias);
        }
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterChannelByKey(const QString &key) {
    const SearchKey matcher(key);
    const QString nickname = lang(lng_channel_nickname), orvoId = lang(lng_channel_id_text),
                  organization = lang(lng_channel_organization_channel);
    const QStringList names = subsribedChannels();
    std::vector<Channel *> channels = channelsFor(names);
    // A repeated name keeps its first place only: found through a sorted copy rather than a
    // set of names.
    std::vector<std::pair<Channel *, int>> sorted;
    sorted.reserve(channels.size());
    for (int i = 0; i < int(channels.size()); ++i)
        if (channels[size_t(i)]) sorted.emplace_back(channels[size_t(i)], i);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first == sorted[i - 1].first) channels[size_t(sorted[i].second)] = nullptr;
    const auto texts = [](const Channel *) { return std::array<const QString *, 0>{}; };
    return search<Channel>(names, channels, texts, [&](Channel *c, Hits &hits) {
        matchField(&hits, matcher, c->nicknameView(), c->nicknameChars(), nickname);
        matchField(&hits, matcher, c->orvoId(), QString(), orvoId);
        matchField(&hits, matcher, c->organization(), c->organizationChars(), organization);
    });
}

QList<QSharedPointer<FilterPeerResult>> Peers::filterPeerByKey(const QString &key) {
    QList<QSharedPointer<FilterPeerResult>> results;
    if (key.isEmpty()) return results;
    // Each kind's list names a peer once and never holds an empty entry, so only names met
    // in an earlier kind's list can repeat: the set of names is made only when two lists
    // both hold results, from the shorter one.
    const auto take = [&](QList<QSharedPointer<FilterPeerResult>> list) {
        if (list.isEmpty()) return;
        if (results.isEmpty()) {
            results = std::move(list);
            return;
        }
        QSet<QString> repeated;
        if (list.size() <= results.size()) {
            QSet<QString> names;
            names.reserve(list.size());
            for (const auto &result : qAsConst(list)) names.insert(result->name);
            for (const auto &result : qAsConst(results))
                if (names.contains(result->name)) repeated.insert(result->name);
        } else {
            QSet<QString> names;
            names.reserve(results.size());
            for (const auto &result : qAsConst(results)) names.insert(result->name);
            for (const auto &result : qAsConst(list))
                if (names.contains(result->name)) repeated.insert(result->name);
        }
        results.reserve(results.size() + list.size());
        for (const auto &result : qAsConst(list))
            if (repeated.isEmpty() || !repeated.contains(result->name)) results.append(result);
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
