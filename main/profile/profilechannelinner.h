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

#include "main/profile/profilesubscriptioninner.h"
#include "ui/text/text.h"

#include <QString>
#include <QStringList>

class LinkButton;

namespace Xmpp {
class Channel;
}

class ProfileChannelInner : public ProfileSubscriptionInner {
    Q_OBJECT

public:
    ProfileChannelInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer);

    Xmpp::Peer *peer() const override;
    void reloadData() override;
    void showAll() override;

    // What the page shows, for tests.
    bool introShown() const { return _introShown; }
    const QString &shownOrganization() const { return _shownOrganization; }
    int introHeight() const { return _introHeight; }
    LinkButton *introLink() const { return _introLink; }
    LinkButton *historyLink() const { return _historyLink; }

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

    QString _organization, _organizationDescription;
    LinkButton *_introLink;
    QString _shownOrganization;
    Text _introText;
    int _introHeight = 0;
    bool _introShown = false;
    LinkButton *_historyLink;
};
