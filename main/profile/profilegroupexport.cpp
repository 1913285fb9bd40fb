#include "main/profile/profilegroupexport.h"

#include "app/apputils.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/emoji/emojiconfig.h"

#include <QDateTime>

namespace ProfileExport {

QString organizationValue(const Xmpp::User *user) {
    if (!user) return QString();
    QString prefix = user->organizationPrefix();
    const QString separator = QStringLiteral(" - ");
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
        if (!user) continue;
        rows.append({organizationValue(user), user->nickname(), genderText(user->gender())});
    }
    return rows;
}

QList<QStringList> historyRows(const QString &groupName, const QString &groupNickname) {
    QList<QStringList> rows;
    rows.append({groupNickname + QString(lang(lng_group_export_history_tip))});
    rows.append({lang(lng_group_export_history_organization), lang(lng_group_export_history_sender),
                 lang(lng_group_export_history_time), lang(lng_group_export_history_content)});
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Peers *peers = Xmpp::peerData();
    const QString emoji = QStringLiteral("[emoji]");
    for (const QString &uid : messages->historyOldestFirst(groupName)) {
        const Xmpp::Message *message = messages->message(uid);
        if (!message) continue;
        if (message->type() != Xmpp::Message::Text && !message->isMediaMessage()) continue;
        const Xmpp::User *sender = peers->user(message->src());
        if (!sender) continue;
        const QString time = QDateTime::fromMSecsSinceEpoch(qint64(message->timestampUint()))
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        rows.append({emojiReplaceText(organizationValue(sender), emoji),
                     emojiReplaceText(sender->nickname(), emoji), time,
                     emojiReplaceText(messageContent(message), emoji)});
    }
    return rows;
}

QString fileFilter() {
    return QStringLiteral("Comma Separated Value (*.csv);;") + cFileFilterAll();
}

HistoryExportTask::HistoryExportTask(const QString &groupName, const QString &groupNickname,
                                     const QString &path, Callback callback)
    : _group(groupName), _nickname(groupNickname), _path(path), _callback(std::move(callback)) {}

void HistoryExportTask::process() {
    _ok = App::writeCSVFile(_path, historyRows(_group, _nickname), &_error);
}

void HistoryExportTask::finish() {
    if (_callback) _callback(_ok, _path, _error);
}

} // namespace ProfileExport
