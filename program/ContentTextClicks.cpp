/*
 * Routes each click on a text link to what handles it and holds no state of its own. Internal
 * links, names and bot commands go to App functions, topics to the MainWidget, and web pages to
 * the registered browser helper openers.
 */
#include "program/ContentTextClicks.h"

#include "app/ItemRegistry.h"
#include "app/OpenWith.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "ui/boxes/ConfirmBox.h"

namespace {

MainWidget *clickedContent() { return qobject_cast<MainWidget *>(App::main()); }

} // namespace

void ContentTextClicks::openLocalUrl(const QString &url) { App::openLocalUrl(url); }

void ContentTextClicks::openPeerByName(const QString &name, bool showProfile,
                                       const QString &startToken) {
    App::openPeerByName(name, showProfile, startToken);
}

void ContentTextClicks::sendBotCommand(const QString &command, const QString &botName) {
    App::sendBotCommand(command, botName);
}

// Looks the hovered uuid up in the message store and takes the peer from the message's with(). The
// result is empty without a history widget, a hovered item, a store or a stored message for that
// uuid.
QString ContentTextClicks::mousedItemPeer() const {
    MainWidget *main = clickedContent();
    if (!main || !main->historyWidget()) return QString();
    const QString uuid = App::mousedItem();
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = uuid.isEmpty() || !messages ? nullptr : messages->message(uuid);
    return message ? message->with() : QString();
}

void ContentTextClicks::showTopicHistory(const QString &peer, const QString &topic) {
    if (MainWidget *main = clickedContent()) main->showTopicHistory(peer, topic);
}

bool ContentTextClicks::isDownloadable(const QString &url) const {
    return MainWidget::checkUrl(url);
}

bool ContentTextClicks::browserHelperInstalled() const {
    const BrowserHelperOpeners &helper = browserHelperOpeners();
    // Both functions must be set, so that a true answer means showInBrowserHelper has an opener to
    // call.
    return helper.installed && helper.showByUrl && helper.installed();
}

void ContentTextClicks::showInBrowserHelper(const QString &url) {
    const BrowserHelperOpeners &helper = browserHelperOpeners();
    if (helper.showByUrl) helper.showByUrl(url, false);
}

void ContentTextClicks::confirmLink(const QString &url) {
    if (TWindow *window = App::wnd())
        window->showLayer(new ConfirmLinkBox(url), false, false, false);
}

void ContentTextClicks::openWith(const QString &url) { psOpenFile(url, true); }
