/*
 * Turns group members and stored messages into rows of text cells and writes the history to a CSV
 * file without blocking the window. HistoryExport follows the links from the newest message back
 * in slices driven by a zero-interval timer, reverses the collected lines and hands them to a
 * WriteTask on its own queue. Registry lookups happen before that hand-over, so the worker sees
 * only finished strings. _running decides whether a late result still counts: cancel() clears it,
 * and finished() then drops the result.
 */
#include "main/profile/profilegroupexport.h"

#include "app/apputils.h"
#include "core/settings.h"
#include "core/taskqueue.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/emoji/emojiconfig.h"

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace ProfileExport {

QString organizationValue(const Xmpp::User *user) {
    if (!user) return QString();
    QString prefix = user->organizationPrefix();
    const QString separator = QStringLiteral(" - ");
    // Removes one separator at the end and keeps those inside: "Sales - Team A - " becomes "Sales
    // - Team A".
    if (prefix.endsWith(separator)) prefix.chop(separator.size());
    return prefix;
}

QString genderText(Xmpp::User::Gender gender) {
    switch (gender) {
    case Xmpp::User::Male: return lang(lng_group_export_members_gender_ZH_male);
    case Xmpp::User::Female: return lang(lng_group_export_members_gender_ZH_female);
    case Xmpp::User::Unknown: break;
    }
    return QString();
}

QString messageContent(const Xmpp::Message *message) {
    if (!message) return QString();
    const bool sent = message->dir() == Xmpp::Message::Send;
    // Tested before the type, so the text of a burn message never reaches the file; only a sent or
    // received placeholder does.
    if (message->burnType() != Xmpp::Message::BurnNever) {
        return lang(sent ? lng_in_dlg_burn_sent : lng_in_dlg_burn_recv);
    }
    switch (message->type()) {
    case Xmpp::Message::Text: return message->content();
    case Xmpp::Message::Audio: return lang(sent ? lng_in_dlg_audio_sent : lng_in_dlg_audio_recv);
    case Xmpp::Message::Image: return lang(sent ? lng_in_dlg_photo_sent : lng_in_dlg_photo_recv);
    case Xmpp::Message::Video: return lang(sent ? lng_in_dlg_video_sent : lng_in_dlg_video_recv);
    case Xmpp::Message::File: return lang(sent ? lng_in_dlg_file_sent : lng_in_dlg_file_recv);
    case Xmpp::Message::Card: return lang(sent ? lng_in_dlg_card_sent : lng_in_dlg_card_recv);
    case Xmpp::Message::GroupVote: return lang(sent ? lng_in_dlg_vote_sent : lng_in_dlg_vote_recv);
    case Xmpp::Message::GroupReview:
        return lang(sent ? lng_in_dlg_review_sent : lng_in_dlg_review_recv);
    case Xmpp::Message::ChannelArticle: return QStringLiteral("article");
    case Xmpp::Message::Share: return lang(sent ? lng_in_dlg_share_sent : lng_in_dlg_share_recv);
    case Xmpp::Message::Unknown:
    case Xmpp::Message::Tips: break;
    }
    return QStringLiteral("unkown");
}

QList<QStringList> memberRows(const QStringList &members) {
    QList<QStringList> rows;
    rows.append({lang(lng_group_export_members_organization), lang(lng_group_export_members_name),
                 lang(lng_group_export_members_gender)});
    Xmpp::Peers *peers = Xmpp::peerData();
    for (const QString &name : members) {
        const Xmpp::User *user = peers->user(name);
        // Unknown names are skipped without a gap. An empty member list still gives the header
        // row, and a name listed twice gives two rows.
        if (!user) continue;
        rows.append({organizationValue(user), user->nickname(), genderText(user->gender())});
    }
    return rows;
}

QList<QStringList> historyHead(const QString &groupNickname) {
    // The title row has a single cell; the header below it has four, in the order in which
    // historyLine() fills them.
    return {{groupNickname + QString(lang(lng_group_export_history_tip))},
            {lang(lng_group_export_history_organization), lang(lng_group_export_history_sender),
             lang(lng_group_export_history_time), lang(lng_group_export_history_content)}};
}

std::optional<QStringList> historyLine(const Xmpp::Message *message) {
    if (!message) return std::nullopt;
    if (message->type() != Xmpp::Message::Text && !message->isMediaMessage()) return std::nullopt;
    const Xmpp::User *sender = Xmpp::peerData()->user(message->src());
    if (!sender) return std::nullopt;
    const QString emoji = QStringLiteral("[emoji]");
    // The timestamp counts milliseconds since the epoch and is written in this computer's time
    // zone; 9 seconds and 42 milliseconds end the cell as "09:042".
    const QString time = QDateTime::fromMSecsSinceEpoch(qint64(message->timestampUint()))
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    return QStringList{emojiReplaceText(organizationValue(sender), emoji),
                       emojiReplaceText(sender->nickname(), emoji), time,
                       emojiReplaceText(messageContent(message), emoji)};
}

QString fileFilter() {
    return QStringLiteral("Comma Separated Value (*.csv);;") + cFileFilterAll();
}

namespace {

// Writes the lines on the queue's worker; stops before the next line once the queue is
// stopped (its thread is then asked to end).
class WriteTask : public Task {
public:
    using Done = std::function<void(bool ok, const QString &error)>;
    WriteTask(const QString &path, QList<QStringList> rows, Done done)
        : _path(path), _rows(std::move(rows)), _done(std::move(done)) {}
    void process() override {
        QThread *worker = QThread::currentThread();
        // The check is passed in so that a stop request can end a long file between lines.
        _ok = App::writeCSVFile(_path, _rows, &_error,
                                [worker] { return worker->isInterruptionRequested(); });
        // The rows are released here on the worker; finish() needs only the result and the error.
        _rows.clear();
    }
    void finish() override { _done(_ok, _error); }

private:
    QString _path, _error;
    QList<QStringList> _rows;
    bool _ok = false;
    Done _done;
};

} // namespace

HistoryExport::HistoryExport(QObject *parent, const QString &groupName,
                             const QString &groupNickname, const QString &path, Callback callback)
    : QObject(parent),
      _group(groupName),
      _path(path),
      _self(Xmpp::selfName()),
      _callback(std::move(callback)),
      _head(historyHead(groupNickname)),
      _slices(new QTimer(this)) {
    // Single shot with no interval: each slice runs when the event loop comes round and arms the
    // next one itself, so input and painting get their turn in between.
    _slices->setSingleShot(true);
    _slices->setInterval(0);
    connect(_slices, &QTimer::timeout, this, &HistoryExport::readSlice);
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::logoutSucceed, this, &HistoryExport::cancel);
}

HistoryExport::~HistoryExport() { cancel(); }

void HistoryExport::start() {
    // A second call is ignored while the export runs, and also once a writer exists: an export
    // that has reached writing cannot be started again.
    if (_running || _writer) return;
    const Xmpp::Group *group = Xmpp::peerData()->group(_group);
    // For an unknown group or one without messages this is empty, and the file then holds just the
    // title and header.
    _next = group ? group->lastMessage() : QString();
    _running = true;
    _slices->start();
}

void HistoryExport::cancel() {
    if (!_running) return;
    // Cleared before the writer is stopped, so a result that still arrives finds it false and is
    // not reported. It also makes a second cancel(), such as the destructor's, do nothing.
    _running = false;
    _slices->stop();
    _lines.clear();
    _seen.clear();
    // Waits for the line being written at most; the file then stays as it was.
    if (_writer) _writer->stop();
}

void HistoryExport::readSlice() {
    if (!_running) return;
    // An account that signed out meanwhile: its registries are gone.
    if (Xmpp::selfName() != _self) {
        cancel();
        return;
    }
    Xmpp::Messages *messages = Xmpp::messageData();
    // A history of 450 messages takes three turns: 200, 200 and 50. The third meets the empty
    // prev() of the oldest message and goes straight on to write().
    for (int i = 0; i < kSliceMessages && !_next.isEmpty(); ++i) {
        // A uid met before means that the links run in a circle, and a message that cannot be
        // loaded breaks the chain. Both end the reading, and what was collected so far is still
        // written.
        const Xmpp::Message *message = _seen.contains(_next) ? nullptr : messages->message(_next);
        if (!message) {
            _next.clear();
            break;
        }
        _seen.insert(_next);
        // Counts messages that give no line as well, so it may exceed the number of lines in the
        // file.
        ++_read;
        if (std::optional<QStringList> line = historyLine(message)) _lines.append(*line);
        _next = message->prev();
    }
    if (_next.isEmpty()) {
        write();
    } else {
        _slices->start();
    }
}

void HistoryExport::write() {
    QList<QStringList> rows = _head;
    rows.reserve(rows.size() + _lines.size());
    // Lines were collected newest first; walking them backwards puts the oldest right under the
    // header.
    for (auto it = _lines.crbegin(); it != _lines.crend(); ++it) rows.append(*it);
    _lines.clear();
    _seen.clear();
    _writer = new TaskQueue(this, 0);
    // The task may finish after the export is gone; the guard is then null and the result is
    // dropped.
    QPointer<HistoryExport> guard(this);
    _writer->addTask(new WriteTask(_path, std::move(rows), [guard](bool ok, const QString &error) {
        if (guard) guard->finished(ok, error);
    }));
}

void HistoryExport::finished(bool ok, const QString &error) {
    if (!_running) return;
    // Cleared before the callback, so running() is already false inside it.
    _running = false;
    if (_callback) _callback(ok, _path, error);
}

} // namespace ProfileExport
