#pragma once

// The version codes of the account data the client applied last, one record per account
// (bare JID): the server answers a synchronisation with what changed since these versions,
// and a version of 0 asks for a whole section. The record is loaded from the account
// database on first use after login, stays in memory until logout, and is written back
// after every applied answer.
//
// Stored form: "sync:version:<bare JID>" holds the seven versions in section order, each an
// unsigned 64-bit big-endian integer (56 bytes); "sync:db:version:<bare JID>" holds the
// format marker 20218. Versions stored without that marker are not trusted: they are
// removed at loading and every section is asked for whole.
//
// User-interface thread only: the records have no lock. A reference stays valid until the
// account's record is released.

#include <QString>

namespace Xmpp {

// The storage-format marker written with every save.
constexpr qint32 kSyncDbVersion = 20218;

struct ConfigVersions {
    quint64 publicVersion = 0;
    quint64 privateVersion = 0;
    quint64 assistantVersion = 0;
    quint64 friendsVersion = 0;
    quint64 groupsVersion = 0;
    quint64 channelsVersion = 0;
    quint64 globalParamsVersion = 0;
    // The marker as it was read at loading. Saving does not change it, so a first login
    // keeps answering "old" (isLastDBOld) until the record is released at logout.
    qint32 dbVersion = 0;

    // The version of a section by its item number (0 public ... 6 global parameters);
    // null for another number.
    quint64 *slot(int item);
};

// The account's record, loaded on first use. At loading the assistant and global-parameter
// versions are set to 0: those two sections are asked for whole after every login.
ConfigVersions &userConfigVersion(const QString &bareJid);
// Writes the account's record (loaded first when needed) and the format marker; false,
// logged, when the account database did not take them.
bool saveConfigVersion(const QString &bareJid);
// Drops the account's record from memory; the next use loads it again.
void releaseConfigVersion(const QString &bareJid);
// True when the marker read at loading is not the current one (a first login, or versions
// from an older format): the stored bot versions are not sent either.
bool isLastDBOld(const QString &bareJid);

} // namespace Xmpp
