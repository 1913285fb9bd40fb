#pragma once

// The two CSV exports of the group profile page: the member list and the group's stored
// history. The rows are made here and written by App::writeCSVFile, which quotes every cell
// (RFC 4180) and neutralises a leading formula sign: names and texts come from other people
// and must neither break a record nor run in a spreadsheet.
//
// The member rows are made on the user-interface thread; the history rows on a worker of
// the page's task queue (the message registry's queries take its own locks).

#include "core/taskqueue.h"
#include "session/peer/User.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Xmpp {
class Message;
}

namespace ProfileExport {

// The organisation column of a user: the department and the department group, each followed
// by " - ", without the last " - "; empty for a user with neither.
QString organizationValue(const Xmpp::User *user);
// "male" and "female" as the language names them; an unknown gender is an empty field.
QString genderText(Xmpp::User::Gender gender);
// The content column of a history line, by burn, type and direction.
QString messageContent(const Xmpp::Message *message);

// The header and one row for each member the registry knows as a user, in the given order.
QList<QStringList> memberRows(const QStringList &members);
// The title ("<group>'s messages"), the header, then one row for each text or media message
// of a sender the registry knows as a user, oldest first; every emoji in those rows becomes
// "[emoji]". Runs on any thread.
QList<QStringList> historyRows(const QString &groupName, const QString &groupNickname);

// The save dialog's filter: CSV files, then all files.
QString fileFilter();

// Makes the history rows and writes them on the worker, then reports on the queue's thread:
// whether the file was written, its path and, on failure, the reason.
class HistoryExportTask : public Task {
public:
    using Callback = std::function<void(bool ok, QString path, QString error)>;
    HistoryExportTask(const QString &groupName, const QString &groupNickname, const QString &path,
                      Callback callback);
    void process() override;
    void finish() override;

private:
    QString _group, _nickname, _path, _error;
    bool _ok = false;
    Callback _callback;
};

} // namespace ProfileExport
