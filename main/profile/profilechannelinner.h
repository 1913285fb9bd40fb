#pragma once

// The profile page of a channel: its photo, name and Channel ID, Enter or Subscribe beside
// Share, the description, the publishing organisation with an introduction that folds out,
// and the actions (the article history, search, clear history, the QR code).
//
//   channel          buttons            links
//   unknown          none (height 0)    none
//   not subscribed   Subscribe, Share   intro toggle, History, QR
//   subscribed       Enter, Share       intro toggle, History, search, clear history, QR
//
// The page follows its channel's subscription through the session's results, each taken
// only when it names the page's channel. User-interface thread only.

#include "main/profile/profileinnerbase.h"
#include "ui/text/text.h"

#include <QStringList>

class FlatButton;
class LinkButton;

namespace Xmpp {
class Channel;
}

class ProfileChannelInner : public ProfileInnerBase {
    Q_OBJECT

public:
    ProfileChannelInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer);

    Xmpp::Peer *peer() const override;
    int countMinHeight() override;
    void reloadData() override;
    void showAll() override;
    void hideAll() override;

    // What the page shows, for tests.
    bool subscribed() const { return _subscribed; }
    bool introShown() const { return _introShown; }
    const QString &idLine() const { return _idLine; }
    const QString &shownOrganization() const { return _shownOrganization; }
    int descriptionHeight() const { return _descriptionHeight; }
    int introHeight() const { return _introHeight; }
    FlatButton *enterButton() const { return _enter; }
    FlatButton *subscribeButton() const { return _subscribe; }
    FlatButton *shareButton() const { return _share; }
    LinkButton *introLink() const { return _introLink; }
    LinkButton *historyLink() const { return _historyLink; }
    LinkButton *searchLink() const { return _searchLink; }
    LinkButton *clearLink() const { return _clearLink; }
    LinkButton *qrCodeLink() const { return _qrCodeLink; }

public slots:
    void onSubscribeChannel();
    void onSubscribeChannelResult(QString channelName, int code, QString error);
    void onUnsubscribeChannelResult(QString channelName, int code, QString error);
    void onSearchChannelResult(QString id, QString key, QStringList names, int code, QString error);
    void onToggleOrganizationIntro();
    void onScanHistory();
    void onCreateQrcode();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    Xmpp::Channel *channel() const;
    // A full refresh with the top bar's buttons decided again.
    void refreshWithTopBar();

    QString _channelName;
    bool _subscribed = false;
    Text _nameText{0};
    QString _nickname, _description, _idLine, _organization, _organizationDescription;
    FlatButton *_enter;
    FlatButton *_subscribe;
    FlatButton *_share;
    Text _descriptionText;
    int _descriptionHeight = 0;
    LinkButton *_introLink;
    QString _shownOrganization;
    Text _introText;
    int _introHeight = 0;
    bool _introShown = false;
    LinkButton *_historyLink;
    LinkButton *_searchLink;
    LinkButton *_clearLink;
    LinkButton *_qrCodeLink;
};
