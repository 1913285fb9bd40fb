#pragma once

// What the main window's unread counter adds up, and the texts made of it: the window title,
// the badge text, and the tray icon's tooltip.
//
// The counter is never stored: it is computed at every update from the histories' unread
// totals (muted chats never count), the session manager's pending friend requests and groups
// with join applications awaiting approval, and 1 while an incoming call rings.
//
// User-interface thread only.

#include <QString>

// unread - muted + requests + approvals + (ringing ? 1 : 0), never below 0.
int psUnreadCounter(int unreadFull, int unreadMuted, int requests, int approvals, bool ringing);
// The counter of now: the histories' totals and call state (App::historyRegistry()) and the
// session manager's requests (none: 0 each).
int psUnreadCounter();

// "Tessaly" while the counter is 0, else "Tessaly (N)".
QString psCounterTitle(int counter);
// The badge: empty for 0, the number up to 999, ".." and the last two digits above.
QString psBadgeText(int counter);

// The tooltip: the title; with a signed-in user ": <nickname>", and each of the department's
// name and the department group on a line of its own when not empty, cut to 15 characters
// and "..." when longer.
QString psTrayToolTip(bool hasUser, const QString &nickname, const QString &department,
                      const QString &departmentGroup);
// The tooltip of the signed-in account (Xmpp::selfName in the peer registry).
QString psTrayToolTip();
