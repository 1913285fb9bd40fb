#pragma once

// A bot: an account users subscribe to and talk with, with a menu shown beside the chat
// input. Its information carries a version code; a merge takes only the same bot at the
// same or a newer version.

#include "core/lockedvalue.h"
#include "session/peer/Peer.h"

#include <QList>
#include <QUrl>

namespace wire {
class BotInfo;
}

namespace Xmpp {

// One entry of a bot menu as the chat view reads it from the menu JSON.
struct OVBotMenuItem {
    enum Type : int { Link = 0, Text = 1 };

    QString name;
    QString content;
    int type = Link;

    // The wire type to the entry kind: 1 a text entry, anything else a link entry.
    static int mapToType(int wireType) { return wireType == 1 ? Text : Link; }
    // The entries of a menu JSON text (anything but an array gives none).
    static QList<OVBotMenuItem> fromJson(const QString &json);
    // What a link entry may open: its content as an http or https address; an empty URL for
    // any other scheme, a text entry or content that is no address.
    QUrl linkTarget() const;
};

class Bot : public Peer {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(QString orvoId READ orvoId WRITE setOrvoId)
    Q_PROPERTY(QString titleImgKey READ titleImgKey WRITE setTitleImgKey)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString manager READ manager WRITE setManager)
    Q_PROPERTY(QString menuITemsJsonData READ menuITemsJsonData WRITE setMenuITemsJsonData)
    Q_PROPERTY(bool pushState READ pushState WRITE setPushState)
    Q_PROPERTY(QString lastMessage READ lastMessage WRITE setLastMessage)
    Q_PROPERTY(QString firstUnreadMessage READ firstUnreadMessage WRITE setFirstUnreadMessage)
    Q_PROPERTY(int firstSeqNo READ firstSeqNo WRITE setFirstSeqNo)
    Q_PROPERTY(quint64 versioncode READ versioncode WRITE setVersioncode)
    Q_PROPERTY(quint64 createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(quint64 updateTime READ updateTime WRITE setUpdateTime)
    Q_PROPERTY(bool isPublic READ isPublic WRITE setIsPublic)

public:
    explicit Bot(const QString &name);

    bool isBot() const override { return true; }

    // Read on the chat list's workers too (a message search matches the bot's messages by it).
    QString nickname() const { return _nickname.get(); }
    void setNickname(const QString &v);
    QString orvoId() const override { return _orvoId; }
    void setOrvoId(const QString &v) override;
    QString titleImgKey() const { return _titleImgKey; }
    void setTitleImgKey(const QString &v);
    QString description() const { return _description; }
    void setDescription(const QString &v);
    QString manager() const { return _manager; }
    void setManager(const QString &v);
    QString menuITemsJsonData() const { return _menuITemsJsonData; }
    void setMenuITemsJsonData(const QString &v);
    bool pushState() const override { return _pushState; }
    void setPushState(bool v);
    QString lastMessage() const override { return _lastMessage.get(); }
    void setLastMessage(const QString &v) override;
    QString firstUnreadMessage() const override { return _firstUnreadMessage.get(); }
    void setFirstUnreadMessage(const QString &v) override;
    int firstSeqNo() const override { return _firstSeqNo; }
    void setFirstSeqNo(int v) override;
    quint64 versioncode() const { return _versioncode; }
    void setVersioncode(quint64 v);
    quint64 createTime() const { return _createTime; }
    void setCreateTime(quint64 v);
    quint64 updateTime() const { return _updateTime; }
    void setUpdateTime(quint64 v);
    bool isPublic() const { return _isPublic; }
    void setIsPublic(bool v);

    Switch screenshotPunish() const override { return _screenshotPunish; }
    QString avatar() const override { return _titleImgKey; }
    QString displayName() const override { return _nickname.get(); }
    QString displayNameChars() const override { return _displayNameChars; }
    void setDisplayNameChars(const QString &text) override;
    QString nicknameChars() const { return _nicknameChars; }

    // Merges the same bot at the same or a newer version (false, nothing changed,
    // otherwise). The chat's own state (last and first unread message, push state) is taken
    // only where the other object has it set.
    bool parse(Bot *other);
    bool parse(const wire::BotInfo &info);

    void updatePhoto(const QString &previousKey) override;
    QString toString() const;

private:
    LockedValue<QString> _nickname;
    QString _orvoId;
    QString _titleImgKey;
    QString _description;
    QString _manager;
    QString _menuITemsJsonData;
    bool _pushState = true;
    bool _pushStateSet = false;
    // Chain heads: the chat list's workers read them while the window's thread moves them.
    LockedValue<QString> _lastMessage;
    LockedValue<QString> _firstUnreadMessage;
    int _firstSeqNo = 0;
    quint64 _versioncode = 0;
    quint64 _createTime = 0;
    quint64 _updateTime = 0;
    bool _isPublic = true;
    QString _displayNameChars;
    QString _nicknameChars;
    Switch _screenshotPunish = Off;
};

} // namespace Xmpp
