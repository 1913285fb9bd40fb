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
        bool counted = false;
        const int next =
            Local::DB::messageValueForKey(QLatin1String(Local::DB::Key::DestroyedNextKey))
                .toInt(&counted);
        place = counted && next >= 0 && next < kDestroyedRecordsKept ? next : 0;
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
        written = written &&
                  Local::DB::setMessageValueForKey(QLatin1String(Local::DB::Key::DestroyedNextKey),
                                                   (place + 1) % kDestroyedRecordsKept);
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
