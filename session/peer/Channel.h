#pragma once

// A channel: an account through which an organisation publishes articles. Its title image
// is its avatar.

#include "core/lockedvalue.h"
#include "session/peer/Peer.h"

namespace wire {
class ChannelInfo;
}

namespace Xmpp {

class Channel : public Peer {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(QString orvoId READ orvoId WRITE setOrvoId)
    Q_PROPERTY(bool pushState READ pushState WRITE setPushState)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString titleImgKey READ titleImgKey WRITE setTitleImgKey)
    Q_PROPERTY(QString lastMessage READ lastMessage WRITE setLastMessage)
    Q_PROPERTY(QString firstUnreadMessage READ firstUnreadMessage WRITE setFirstUnreadMessage)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization)
    Q_PROPERTY(QString organizationDescription READ organizationDescription WRITE
                   setOrganizationDescription)
    Q_PROPERTY(QString manager READ manager WRITE setManager)
    Q_PROPERTY(quint64 createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(quint64 updateTime READ updateTime WRITE setUpdateTime)
    Q_PROPERTY(QString jsonData READ jsonData WRITE setJsonData)
    Q_PROPERTY(int firstSeqNo READ firstSeqNo WRITE setFirstSeqNo)

public:
    explicit Channel(const QString &name);

    bool isChannel() const override { return true; }

    // Its name is read on the chat list's workers (a message search matches the channel's
    // messages by it): a copy, and the view by reference for the window's thread alone.
    QString nickname() const { return _nickname.get(); }
    const QString &nicknameView() const { return _nickname.assignersView(); }
    void setNickname(const QString &v);
    QString orvoId() const override { return _orvoId; }
    void setOrvoId(const QString &v) override;
    bool pushState() const override { return _pushState; }
    void setPushState(bool v);
    QString description() const { return _description; }
    void setDescription(const QString &v);
    QString titleImgKey() const { return _titleImgKey; }
    void setTitleImgKey(const QString &v);
    QString lastMessage() const override { return _lastMessage.get(); }
    void setLastMessage(const QString &v) override;
    QString firstUnreadMessage() const override { return _firstUnreadMessage.get(); }
    void setFirstUnreadMessage(const QString &v) override;
    const QString &organization() const { return _organization; }
    void setOrganization(const QString &v);
    QString organizationDescription() const { return _organizationDescription; }
    void setOrganizationDescription(const QString &v);
    QString manager() const { return _manager; }
    void setManager(const QString &v);
    quint64 createTime() const { return _createTime; }
    void setCreateTime(quint64 v);
    quint64 updateTime() const { return _updateTime; }
    void setUpdateTime(quint64 v);
    QString jsonData() const { return _jsonData; }
    void setJsonData(const QString &v);
    int firstSeqNo() const override { return _firstSeqNo; }
    void setFirstSeqNo(int v) override;

    Switch screenshotPunish() const override { return _screenshotPunish; }
    QString avatar() const override { return _titleImgKey; }
    QString displayName() const override { return _nickname.get(); }
    QString displayNameChars() const override { return _displayNameChars; }
    void setDisplayNameChars(const QString &text) override;
    const QString &nicknameChars() const { return _nicknameChars; }
    const QString &organizationChars() const { return _organizationChars; }

    // Merges another channel. The chat's own state (last and first unread message, push
    // state, JSON data) is taken only where the other object has it set: a channel made
    // from a server record must not clear the chat's last message or unmute it.
    bool parse(Channel *other);
    bool parse(const wire::ChannelInfo &info);

    void updatePhoto(const QString &previousKey) override;
    QString toString() const;

private:
    LockedValue<QString> _nickname;
    QString _orvoId;
    QString _description;
    QString _organization;
    QString _organizationDescription;
    QString _manager;
    quint64 _createTime = 0;
    quint64 _updateTime = 0;
    QString _jsonData;
    QString _titleImgKey;
    bool _pushState = true;
    bool _pushStateSet = false;
    Switch _screenshotPunish = Off;
    // Chain heads: the chat list's workers read them while the window's thread moves them.
    LockedValue<QString> _lastMessage;
    LockedValue<QString> _firstUnreadMessage;
    QString _displayNameChars;
    int _firstSeqNo = 0;
    QString _nicknameChars;
    QString _organizationChars;
};

} // namespace Xmpp
