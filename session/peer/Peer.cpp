#include "session/peer/Peer.h"

#include "core/threadhandoff.h"
#include "session/login/sessionstate.h"
#include "session/registry/Pinyin.h"
#include "storage/localdb.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

namespace Xmpp {
namespace {

bool onUiThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs f on the user-interface thread while the peer lives.
template <typename F>
void onUi(Peer *peer, F f) {
    if (onUiThread()) {
        f();
        return;
    }
    QPointer<Peer> guard(peer);
    ThreadHandOff::handOver(peer);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, peer, f] {
            ThreadHandOff::takeOver(peer);
            if (guard) f();
        },
        Qt::QueuedConnection);
}

} // namespace

Peer::Peer(const QString &name, const QString &keyPattern)
    : PersistentObject(keyPattern), _name(name) {
    if (PeerEnvironment *env = peerEnvironment()) _link = env->peerLink(name);
}

Peer::~Peer() = default;

namespace {

// The position after the ASCII digits from `from` on.
int digitsEnd(const QString &name, int from) {
    while (from < name.size() && name.at(from) >= QLatin1Char('0') &&
           name.at(from) <= QLatin1Char('9'))
        ++from;
    return from;
}

} // namespace

// Read by hand rather than by a pattern: the chat list's load asks this of every contact
// of an organisation, at every start.
bool Peer::checkNameIsUser(const QString &name) {
    return name.startsWith(QLatin1Char('u')) && digitsEnd(name, 1) == name.size();
}

bool Peer::checkNameIsGroup(const QString &name) {
    if (!name.startsWith(QLatin1Char('u'))) return false;
    const int underscore = digitsEnd(name, 1);
    return underscore < name.size() && name.at(underscore) == QLatin1Char('_') &&
           digitsEnd(name, underscore + 1) == name.size();
}

bool Peer::checkNameIsBot(const QString &name) { return name.startsWith(QLatin1String("bot_")); }

bool Peer::checkNameIsChannel(const QString &name) {
    if (checkNameIsUser(name) || checkNameIsGroup(name) || checkNameIsBot(name)) return false;
    return name != customerServer();
}

bool Peer::isSelf() const { return _name == selfName(); }

bool Peer::isCustomerServer() const { return _name == customerServer(); }

PeerImage *Peer::photo() {
    if (photoIsBlank() || !_photoComplete) updatePhoto(avatar());
    return _photo.data();
}

QSharedPointer<PeerNameText> Peer::dialogName() {
    if (!_nameText) {
        if (PeerEnvironment *env = peerEnvironment()) _nameText = env->nameText();
    }
    if (_nameText) _nameText->setName(displayName());
    return _nameText;
}

QString Peer::switchVCardStringByEnum(Switch value) {
    switch (value) {
    case On: return QStringLiteral("on");
    case Off: return QStringLiteral("off");
    default: return QString();
    }
}

Peer::Switch Peer::switchEnumByVCardString(const QString &word) {
    if (word == QLatin1String("on")) return On;
    if (word == QLatin1String("off")) return Off;
    return NoSet;
}

Peer::Switch Peer::switchEnumByBool(bool value) { return value ? On : Off; }

QVariant Peer::read(const QString &key) { return Local::DB::valueForKey(key, false); }

bool Peer::readUnder(const QString &prefix, const QStringList &names,
                     QHash<QString, QVariant> &values) {
    values = Local::DB::valuesUnderPrefix(prefix, names);
    return true;
}

bool Peer::write(const QString &key, const QVariant &value) {
    return Local::DB::setValueForKey(key, value);
}

bool Peer::remove(const QString &key) { return Local::DB::removeKey(key); }

QString Peer::searchKey(const QString &text, const QString &previous, bool keepOnEmpty) {
    const QString key = Pinyin::name2py(text);
    if (!key.isEmpty()) return key.toLower();
    return keepOnEmpty ? previous : text.toLower();
}

bool Peer::setSearchedText(QString &member, QString &key, const QString &v, const char *property) {
    const QString old = member;
    member = v;
    writeProperty(property, v);
    if (old == v) return false;
    key = searchKey(v, key, true);
    return true;
}

bool Peer::setSearchedText(LockedValue<QString> &member, QString &key, const QString &v,
                           const char *property) {
    // This is the thread that assigns it: the value is read in place.
    const bool changed = member.assignersView() != v;
    member.set(v);
    writeProperty(property, v);
    if (!changed) return false;
    key = searchKey(v, key, true);
    return true;
}

void Peer::changeDisplayNameChars(QString &member, const QString &text) {
    const QString old = member;
    member = searchKey(text, QString(), false);
    announceNameChanged(QString(), old);
}

void Peer::announceNameChanged(const QString &oldName, const QString &oldChars) {
    // A peer reading its stored self is listed nowhere yet, and the read runs on the chat
    // list's workers for ten thousand contacts at a cold start: the window would read the
    // peer while the worker still fills it, or a second copy the registry then deletes.
    if (loading() || !peerEnvironment()) return;
    onUi(this, [this, oldName, oldChars] {
        if (PeerEnvironment *env = peerEnvironment()) env->peerNameChanged(this, oldName, oldChars);
    });
}

void Peer::announcePhotoChanged() {
    if (!peerEnvironment()) return;
    onUi(this, [this] {
        if (PeerEnvironment *env = peerEnvironment()) env->peerPhotoChanged(this);
    });
}

void Peer::refreshPhoto(const QString &previousAvatar) {
    if (!peerEnvironment()) return;
    // Read on a worker, a peer asked the window for its picture in the middle of its read,
    // and the window read it while the worker still set the rest: one picture, once it is
    // read whole, from the key it had before.
    if (loading()) {
        if (!std::exchange(_photoAfterLoad, true)) _avatarBeforeLoad = previousAvatar;
        return;
    }
    _photoAfterLoad = false; // a read that stopped half-way has nothing left to ask
    onUi(this, [this, previousAvatar] { updatePhoto(previousAvatar); });
}

void Peer::afterLoad() {
    if (std::exchange(_photoAfterLoad, false)) refreshPhoto(std::exchange(_avatarBeforeLoad, {}));
}

} // namespace Xmpp
