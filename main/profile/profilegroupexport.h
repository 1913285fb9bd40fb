#pragma once

// The two CSV exports of the group profile page: the member list and the group's stored
// history. The rows are made here and written by App::writeCSVFile, which quotes every cell
// (RFC 4180) and neutralises a leading formula sign: names and texts come from other people
// and must neither break a record nor run in a spreadsheet.
//
// Both are read on the user-interface thread, which owns the registries and the messages
// they load; the history a slice at a time, written on a worker.

#include "session/peer/User.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;
class TaskQueue;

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
// The title ("<group>'s messages") and the header of the history file.
QList<QStringList> historyHead(const QString &groupNickname);
// The line of one message of the history file: null when the message is neither a text nor
// a media message, or its sender is not known as a user. Every emoji of the line becomes
// "[emoji]".
std::optional<QStringList> historyLine(const Xmpp::Message *message);

// The save dialog's filter: CSV files, then all files.
QString fileFilter();

// The history export of one group. It reads the stored history on the user-interface
// thread from the newest message back, kSliceMessages messages per turn of the event loop, so
// the window stays live over a long history; the messages it loads stay in the registry's
// cache on that thread. The lines it made are then written on a worker of its own.
//
// The account signing out, cancel() or the export's destruction (its page closing) stop it:
// reading at once, writing before the next line; the file chosen is then left as it was and
// the callback is not called. Otherwise the callback reports once, on the user-interface
// thread: whether the file was written, its path and, on failure, the reason.
class HistoryExport : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(bool ok, QString path, QString error)>;
    static constexpr int kSliceMessages = 200;

    HistoryExport(QObject *parent, const QString &groupName, const QString &groupNickname,
                  const QString &path, Callback callback);
    ~HistoryExport() override;

    // Reads the first slice at the next turn of the event loop.
    void start();
    void cancel();
    // Started and neither finished nor cancelled.
    bool running() const { return _running; }
    // The messages read so far.
    int messagesRead() const { return _read; }

private:
    void readSlice();
    void write();
    void finished(bool ok, const QString &error);

    QString _group, _path, _self;
    Callback _callback;
    QList<QStringList> _head;
    QList<QStringList> _lines; // newest first while reading, then the file's order
    QString _next;             // the uid read next, empty at the history's start
    QSet<QString> _seen;
    int _read = 0;
    bool _running = false;
    QTimer *_slices;
    TaskQueue *_writer = nullptr;
};

} // namespace ProfileExport
