#include "session/registry/DestroyedRecords.h"

#include "core/logs.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVariant>
#include <QVariantList>

namespace Xmpp {

namespace {

QString uidKey(const QString &chat, const QString &uid) {
    return QString::fromLatin1(Local::DB::Key::DestroyedUidKey).arg(chat, uid);
}

QString ringKey(int place) {
    return QString::fromLatin1(Local::DB::Key::DestroyedRingKey).arg(place);
}

// The ring's places are taken one after another: one writer at a time.
QMutex &ringLock() {
    static QMutex lock;
    return lock;
}

// The ring's next place, under ringLock: read from the store once for the databases' opening
// it was read under, then counted here. A thread writing in a write batch (a history pull)
// stores the counter where no other thread sees it until the batch lands, so a count read
// back from the store would give the place it took to the next thread too.
struct NextPlace {
    bool known = false;
    quint64 opening = 0;
    int place = 0;
};

NextPlace &nextPlace() {
    static NextPlace next;
    return next;
}

int takePlace() {
    NextPlace &next = nextPlace();
    const quint64 opening = Local::DB::opening();
    if (!next.known || next.opening != opening) {
        bool counted = false;
        const int stored =
            Local::DB::messageValueForKey(QLatin1String(Local::DB::Key::DestroyedNextKey))
                .toInt(&counted);
        next.place = counted && stored >= 0 && stored < kDestroyedRecordsKept ? stored : 0;
        next.opening = opening;
        next.known = true;
    }
    const int place = next.place;
    next.place = (place + 1) % kDestroyedRecordsKept;
    return place;
}

// Stores the count of the ring's next place, under ringLock. In a write batch of this thread
// it is written as the batch lands, as it stands then: another thread may have taken places
// meanwhile, whose count the batch would otherwise put back.
bool storeNextPlace() {
    const QString key = QLatin1String(Local::DB::Key::DestroyedNextKey);
    const auto write = [key] {
        QMutexLocker lock(&ringLock());
        const NextPlace &next = nextPlace();
        if (next.known && next.opening == Local::DB::opening())
            (void)Local::DB::setMessageValueForKey(key, next.place);
    };
    return Local::DB::writeAtCommit(key, write) ||
           Local::DB::setMessageValueForKey(key, nextPlace().place);
}

} // namespace

namespace DestroyedRecords {

bool keep(const QString &chat, const QString &uid, const QString &sender, int seqNo) {
    if (chat.isEmpty() || uid.isEmpty() || sender.isEmpty()) return false;
    if (!Local::DB::isOpen()) return false;
    QMutexLocker lock(&ringLock());
    const QString key = uidKey(chat, uid);
    // A uid recorded already keeps its place: only its sender and number are written anew.
    bool known = false;
    const QVariantList held = Local::DB::messageValueForKey(key).toList();
    int place = held.size() == 3 ? held.at(2).toInt(&known) : -1;
    bool written = true;
    if (!known || place < 0 || place >= kDestroyedRecordsKept) {
        place = takePlace();
        // The record the place held before goes, unless its uid was written elsewhere since.
        const QVariantList before = Local::DB::messageValueForKey(ringKey(place)).toList();
        if (before.size() == 2) {
            const QString beforeKey = uidKey(before.at(0).toString(), before.at(1).toString());
            const QVariantList old = Local::DB::messageValueForKey(beforeKey).toList();
            if (beforeKey != key && old.size() == 3 && old.at(2).toInt() == place)
                written = Local::DB::removeMessageKey(beforeKey);
        }
        written =
            written && Local::DB::setMessageValueForKey(ringKey(place), QVariantList{chat, uid});
        written = written && storeNextPlace();
    }
    written = written &&
              Local::DB::setMessageValueForKey(key, QVariantList{sender, qMax(seqNo, 0), place});
    if (!written) LOG_W(QStringLiteral("the record of a destroyed message was not stored"));
    return written;
}

std::optional<DestroyedRecord> find(const QString &chat, const QString &uid) {
    if (chat.isEmpty() || uid.isEmpty() || !Local::DB::isOpen()) return std::nullopt;
    const QVariantList held = Local::DB::messageValueForKey(uidKey(chat, uid)).toList();
    if (held.size() != 3 || held.at(0).toString().isEmpty()) return std::nullopt;
    return DestroyedRecord{held.at(0).toString(), held.at(1).toInt()};
}

} // namespace DestroyedRecords

} // namespace Xmpp
