/*
 * Carries the browser helper's requests into the main program without keeping any state. The
 * content operations look up the MainWidget at each call, because it can be absent, and then
 * return an empty string or list or do nothing. Filing to the cloud, naming a saved file and
 * scaling go to free functions, with no check for the content.
 */
#include "program/ContentWebBroswerHost.h"

#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/savefilename.h"
#include "core/settings.h"
#include "main/mainwidget.h"

#include <QDir>

namespace {

// qobject_cast gives null both when there is no main object and when it is of another class, so
// callers need just one null test.
MainWidget *signedInContent() { return qobject_cast<MainWidget *>(App::main()); }

} // namespace

bool ContentWebBroswerHost::hasMainContent() const { return signedInContent() != nullptr; }

QString ContentWebBroswerHost::sendTextMessage(const QString &peer, const QString &text) {
    MainWidget *widget = signedInContent();
    return widget ? widget->sendTextMessage(peer, text, QString(), QStringList(), false)
                  : QString();
}

QStringList ContentWebBroswerHost::forwardArticlesFromWebbroswer(const QString &peer,
                                                                 const QString &articlesJson) {
    MainWidget *widget = signedInContent();
    return widget ? widget->forwardArticlesFromWebbroswer(peer, articlesJson) : QStringList();
}

void ContentWebBroswerHost::forwardArticleLayer(const QString &articlesJson) {
    if (MainWidget *widget = signedInContent()) widget->forwardArticleLayer(articlesJson);
}

void ContentWebBroswerHost::shareUrlLayer(const QString &url, const QString &text) {
    if (MainWidget *widget = signedInContent()) widget->shareUrlLayer(url, text);
}

void ContentWebBroswerHost::showPeerProfile(Xmpp::Peer *peer) {
    MainWidget *widget = signedInContent();
    if (widget && peer) widget->showPeerProfile(peer, false, -1, false);
}

void ContentWebBroswerHost::pushUidToStoreOrvoCloud(const QString &messageId, int category) {
    App::pushUidToStoreOrvoCloud(messageId, category);
}

QString ContentWebBroswerHost::saveFileName(const QString &caption, const QString &filter,
                                            const QString &prefix, const QString &name,
                                            bool savingAs, const QString &folder) {
    // An empty folder means none: the download settings choose.
    return App::saveFileName(caption, filter, prefix, name, savingAs,
                             folder.isEmpty() ? QDir() : QDir(folder));
}

// The leading :: is needed: inside the class the plain name finds this method first, which would
// call itself without end.
int ContentWebBroswerHost::convertScale(int size) const { return ::convertScale(size); }
