#pragma once

// The accepted protocols (the letters before "://") and top-level domains (the last label
// of a host written without a protocol) of detected web addresses. The sets hold only the
// CRC-32 key of each lower-case name (linkSetKey); a name that is not listed but shares a
// listed name's key counts as listed. Filled once, on first initLinkSets(); they never
// change afterwards. User-interface thread only.

#include <QSet>
#include <QString>

// The CRC-32 of the name's UTF-16 code units as they lie in memory (low byte first).
// Callers lower-case a name (QString::toLower) before they key it.
int linkSetKey(const QString &name);

// Fills both sets when they are empty; otherwise does nothing.
void initLinkSets();

const QSet<int> &validProtocols();
const QSet<int> &validTopDomains();

// Membership of a name in any case; initLinkSets() must have run.
bool isValidProtocol(const QString &name);
bool isValidTopDomain(const QString &name);
