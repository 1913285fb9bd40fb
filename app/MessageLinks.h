#pragma once

// The small links of messages, cards and peer names that hand a click to the main content
// (App::mainContentTargets(), app/LinkTargets.h): open a poll, a review, a shared page or a
// channel article, resend a failed message, ask for a group message's read state, jump to a
// message, show a peer's profile. Only the left button acts, and only while the main content
// exists; a link with an empty name or id (or an id with all bits set, meaning none) does
// nothing. Links keep their fields from construction on and own nothing else; type()
// answers the class name ("PeerLink" for the peer link).
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "core/types.h"

class GroupVoteOpenLink : public ITextLink {
public:
    GroupVoteOpenLink(const QString &group, uint64 pollId) : _group(group), _pollId(pollId) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _group;
    uint64 _pollId;
};

class GroupReviewOpenLink : public ITextLink {
public:
    GroupReviewOpenLink(const QString &group, uint64 reviewId)
        : _group(group), _reviewId(reviewId) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _group;
    uint64 _reviewId;
};

class FailedMsgResendLink : public ITextLink {
public:
    FailedMsgResendLink(const QString &peer, const QString &msgUid)
        : _peer(peer), _msgUid(msgUid) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _peer, _msgUid;
};

class GroupReadStateLink : public ITextLink {
public:
    GroupReadStateLink(const QString &group, const QString &msgUid)
        : _group(group), _msgUid(msgUid) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _group, _msgUid;
};

// Opens the shared page, its address trimmed. Only a web address (http or https) lets the
// built-in browser present the login's access token (to the service's own server only).
class ShareMsgOpenLink : public ITextLink {
public:
    explicit ShareMsgOpenLink(const QString &url) : _url(url) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _url;
};

class ChannelArticleOpenLink : public ITextLink {
public:
    ChannelArticleOpenLink(const QString &channelId, const QString &articleId,
                           const QString &content)
        : _channelId(channelId), _articleId(articleId), _content(content) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

private:
    QString _channelId, _articleId, _content;
};

// Opens the peer's chat at the message; when the mouse last touched an item of that same
// peer, that item is pushed first as the place to come back to.
class MessageLink : public ITextLink {
public:
    MessageLink(const QString &peer, const QString &msgUid) : _peer(peer), _msgUid(msgUid) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    QString peer() const { return _peer; }
    QString msgUid() const { return _msgUid; }

private:
    QString _peer, _msgUid;
};

class CommentsLink : public ITextLink {
public:
    void onClick(Qt::MouseButton) const override {}
    const QLatin1String &type() const override;
};

namespace Xmpp {

// Every peer's own link, over a sender's photo and name: shows the peer's profile.
class PeerLink : public ITextLink {
public:
    explicit PeerLink(const QString &peerName) : _peerName(peerName) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    QString peerName() const { return _peerName; }

private:
    QString _peerName;
};

} // namespace Xmpp
