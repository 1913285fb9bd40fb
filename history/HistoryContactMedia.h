#pragma once

// The media of a card message that shares a person, a group, a bot or a channel: a card of at
// most 240 pixels with the kind label, the peer's photo, its nickname and its public account
// id, read from the message's JSON ("name", "nickname", "orvoid", "photo_thumb_url").
//
// A card never writes to the peer registry: a name the registry knows shows the registry's
// peer as it is (so a card can never rename a stored peer), and an unknown one is shown by a
// peer that the card builds from its own fields and keeps to itself, never stored. A name
// that is empty or outside the naming alphabet builds nothing. An unknown group's name asks
// the server about the group once. The card offers no link of its own.

#include "history/HistoryItem.h"
#include "history/HistoryListHost.h"

#include <memory>
#include <optional>

// The kind of peer a card's "name" names by its form, tested user, group, bot, channel; none
// for an empty name, one outside the naming alphabet and the customer-service account's.
std::optional<HistoryListHost::CardPeer> contactCardPeerKind(const QString &name);
// "Personal Card", "Group Card", "Bot Card" or "Channel Card" by that kind; empty for none.
QString contactCardKindLabel(const QString &name);
// Asks the server, through the list host, for the card's peer when the peer registry does not
// hold the name: the answer registers it with the server's fields, never the card's. False
// when nothing was asked (a known peer, a name of no kind, no host).
bool lookUpContactCardPeer(const QString &name);

class HistoryContact : public HistoryMedia {
public:
    // The card is never wider, whatever the interface scale.
    static constexpr int kMaxWidth = 240;

    explicit HistoryContact(const QString &json);
    ~HistoryContact() override;

    // The registry's peer of the name, else the card's own; null when the name fits no kind.
    Xmpp::Peer *contentPeer() const { return _peer; }
    // Whether the content peer is the card's own (the registry does not know the name).
    bool ownsContentPeer() const { return bool(_ownPeer); }
    QString getName() const { return _name; }
    QString getNickName() const { return _nickname; }
    QString getOrvoId() const { return _orvoId; }
    // "Personal Card", "Group Card", "Bot Card" or "Channel Card" by the name's form.
    QString kindLabel() const { return _kind.original(); }

    int type() const override { return MediaTypeContact; }
    QString inDialogsText(const QString &fromName, bool out, bool group) const override;
    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const override;
    void initDimensions(const HistoryItem *parent) override;
    void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                  const HistoryItem *parent, int width = -1) const override;
    void draw(Painter &p, const HistoryItem *parent, bool selected, int width = -1) const override;
    // Only with a peer; a bot's card only when the bot is public.
    bool canForward() override;
    bool canStoreToOrvo() override { return canForward(); }

private:
    // The peer of the name built from the card's fields, kept off the registry; null for a
    // name of no kind.
    std::unique_ptr<Xmpp::Peer> buildPeer() const;

    QString _json;
    Xmpp::Peer *_peer = nullptr;
    std::unique_ptr<Xmpp::Peer> _ownPeer;
    QString _name, _orvoId, _nickname, _photo;
    Text _kind, _orvoIdText;
    int _nicknameWidth = 0;
};
