#pragma once

// A system tip: who did what to whom, kept as the compact JSON content of a message of type
// Tips; the sentence is composed each time the tip is shown, each member named as he is then.
// The tips that name the group's other members (30, 31, 36) keep them in `info`, a JSON array
// of node names taken when the tip was made.

#include <QString>

namespace Xmpp {

class Tips {
public:
    enum Type : qint32 {
        None = 0,
        Screenshot = 10,
        BecomeFriend = 20,
        JoinByInvitation = 30,
        JoinByApplication = 31,
        SomeoneJoinByInvitation = 32,
        SomeoneJoinByApplication = 33,
        SomeoneQuit = 34,
        SomeoneKicked = 35,
        GroupCreated = 36,
        OwnerChanged = 40,
        NameChanged = 41,
        NewsChanged = 42,
        AvatarChanged = 43,
        OrvoIdChanged = 44,
        ScreenshotPunishSwitched = 45,
        ForbiddenModeSwitched = 46,
        AudioModeSwitched = 47,
        PublicSwitched = 48,
        SearchableSwitched = 49,
        MemberAttentionSwitched = 50,
        Info = 51,
        FileSendFailed = 52,
        FileSendSucceeded = 53,
        FileReceived = 54,
        ManagerChanged = 55,
        AutoAgreeSwitched = 56,
        ChannelSubscribed = 57,
        RemoteDestroySwitched = 58,
        BotSubscribed = 59,
    };

    Tips() = default;
    Tips(Type type, const QString &source, const QString &sourceNick, const QString &target,
         const QString &targetNick, bool sw, const QString &info)
        : type(type),
          source(source),
          sourceNick(sourceNick),
          target(target),
          targetNick(targetNick),
          info(info),
          sw(sw) {}

    // {"type", "source", "sourceNick", "target", "targetNick", "info", "sw"}, compact.
    QString dump() const;
    // Reads the seven members (missing or mistyped ones give 0, empty, false); always true.
    bool load(const QString &text);

    Type type = None;
    QString source;
    QString sourceNick;
    QString target;
    QString targetNick;
    QString info;
    bool sw = false;
};

} // namespace Xmpp
