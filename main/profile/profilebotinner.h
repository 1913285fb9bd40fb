#pragma once

// The profile page of a bot: its photo, name and ID, the description, Enter or Subscribe
// beside Share, and the actions (search, clear history, the QR code). A private bot can be
// neither subscribed to, shared nor shown as a QR code from here.
//
//   bot                       buttons            links                       "Actions"
//   unknown                   none (height 0)    none                        no
//   public, not subscribed    Subscribe, Share   QR                          yes
//   public, subscribed        Enter, Share       search, clear history, QR   yes
//   private, not subscribed   none               none                        no
//   private, subscribed       Enter              search, clear history       yes
//
// The page follows its bot through the session's results, each taken only when it names
// the page's bot. User-interface thread only.

#include "main/profile/profilesubscriptioninner.h"

#include <QString>
#include <QStringList>

namespace Xmpp {
class Bot;
}

class ProfileBotInner : public ProfileSubscriptionInner {
    Q_OBJECT

public:
    ProfileBotInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer);

    Xmpp::Peer *peer() const override;
    void reloadData() override;
    void showAll() override;

    // What the page shows, for tests.
    bool actionsShown() const;

public slots:
    void onSubscribeBot();
    void onSubscribeBotResult(QString botName, int errorCode, QString info);
    void onUnsubscribeBotResult(QString botName, int errorCode, QString info);
    void onSearchBotResult(QString id, QString key, QStringList resultIDs, int errorcode,
                           QString info);
    void onBotsUpdated(QString name);
    void onCreateQrcode();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    Xmpp::Bot *bot() const;
};
