/*
 * Keeps one record of section versions per account in a map, filled from the account database on
 * first access. Loading and saving walk the sections through the same numbered slots, so both
 * agree on the stored order. A format marker stored beside the versions decides whether they are
 * used at all.
 */
#include "session/sync/ConfigVersions.h"

#include "core/logs.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QBuffer>
#include <QDataStream>
#include <QMap>

namespace Xmpp {
namespace {

constexpr int kSections = 7;

// Inserting another account leaves the existing nodes of a QMap in place, which lets callers hold
// references to their records.
QMap<QString, ConfigVersions> &records() {
    static QMap<QString, ConfigVersions> map;
    return map;
}

QString versionsKey(const QString &bareJid) {
    return QString::fromLatin1(Local::DB::Key::SyncVersionKey).arg(bareJid);
}

QString markerKey(const QString &bareJid) {
    return QString::fromLatin1(Local::DB::Key::SyncDBVersionKey).arg(bareJid);
}

ConfigVersions load(const QString &bareJid) {
    ConfigVersions record;
    // Read around the cache: the upgrade after the first login rewrites the database.
    record.dbVersion = Local::DB::valueForKey(markerKey(bareJid), false).toInt();
    // A missing marker reads as 0 and counts as old too; the record then goes back with every
    // version 0.
    if (record.dbVersion != kSyncDbVersion) {
        if (!Local::DB::removeKey(versionsKey(bareJid)))
            LOG_W(QStringLiteral("sync versions of an older format not removed."));
        return record;
    }
    const QByteArray bytes = Local::DB::valueForKey(versionsKey(bareJid), false).toByteArray();
    if (bytes.isEmpty()) return record;
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::BigEndian);
    // A record of 20 bytes fills items 0 and 1 and stops at item 2, which finds only 4 bytes.
    for (int item = 0; item < kSections; ++item) {
        quint64 value = 0;
        stream >> value;
        // A short record leaves the rest whole-section requests.
        if (stream.status() != QDataStream::Ok) break;
        *record.slot(item) = value;
    }
    // Cleared only after the loop, because their values must still be read to reach those stored
    // behind them.
    record.assistantVersion = 0;
    record.globalParamsVersion = 0;
    return record;
}

} // namespace

// These numbers are the positions in the stored record; renumbering would load existing records
// into the wrong fields.
quint64 *ConfigVersions::slot(int item) {
    switch (item) {
    case 0: return &publicVersion;
    case 1: return &privateVersion;
    case 2: return &assistantVersion;
    case 3: return &friendsVersion;
    case 4: return &groupsVersion;
    case 5: return &channelsVersion;
    case 6: return &globalParamsVersion;
    default: return nullptr;
    }
}

ConfigVersions &userConfigVersion(const QString &bareJid) {
    QMap<QString, ConfigVersions> &map = records();
    auto found = map.find(bareJid);
    if (found != map.end()) return *found;
    return *map.insert(bareJid, load(bareJid));
}

bool saveConfigVersion(const QString &bareJid) {
    ConfigVersions &record = userConfigVersion(bareJid);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setByteOrder(QDataStream::BigEndian);
        for (int item = 0; item < kSections; ++item) stream << *record.slot(item);
    }
    // The marker is written last and only if the versions were stored, so a failed first write
    // does not mark an older record as current.
    const bool stored = Local::DB::setValueForKey(versionsKey(bareJid), bytes) &&
                        Local::DB::setValueForKey(markerKey(bareJid), kSyncDbVersion);
    if (!stored)
        LOG_E(QStringLiteral("sync versions not stored: the account database refused them."));
    return stored;
}

void releaseConfigVersion(const QString &bareJid) { records().remove(bareJid); }

bool isLastDBOld(const QString &bareJid) {
    // May load the record, and with it remove versions stored under another marker.
    return userConfigVersion(bareJid).dbVersion != kSyncDbVersion;
}

} // namespace Xmpp
