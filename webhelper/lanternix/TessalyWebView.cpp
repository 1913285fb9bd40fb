#include "webhelper/lanternix/TessalyWebView.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QWebEngineHistory>

#include <functional>

namespace {

// A menu of its own with the one entry "back"; it deletes itself once it hides. The entry
// does nothing once the view is gone.
void webViewPopupBack(QObject *view, const QPoint &globalPos, std::function<void()> back) {
    auto *menu = new QMenu();
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    QAction *action = menu->addAction(QIcon(), QStringLiteral("back"));
    action->setShortcut(QKeySequence());
    QObject::connect(action, &QAction::triggered, view, std::move(back));
    menu->popup(globalPos);
}

} // namespace

TessalyWebView::TessalyWebView(QWidget *parent) : QWebEngineView(parent) {}

void TessalyWebView::setPage(QWebEnginePage *page) {
    _backList.clear();
    QWebEngineView::setPage(page);
}

void TessalyWebView::setUrl(const QUrl &url) {
    _backList.clear();
    QWebEngineView::setUrl(url);
}

void TessalyWebView::storeHistory() {
    QWebEngineHistory *history = page()->history();
    if (!history->canGoBack()) return;
    for (int index = history->currentItemIndex(); index >= 0; --index) {
        _backList.append(history->itemAt(index).url());
        if (_backList.size() > BackListLimit) _backList.removeFirst();
    }
}

void TessalyWebView::contextMenuEvent(QContextMenuEvent *event) {
    if (page()->history()->canGoBack()) {
        webViewPopupBack(this, event->globalPos(), [this] { page()->history()->back(); });
    } else if (!_backList.isEmpty()) {
        const QUrl url = _backList.takeFirst();
        webViewPopupBack(this, event->globalPos(), [this, url] { QWebEngineView::setUrl(url); });
    }
    event->accept();
}

QWebEngineView *TessalyWebView::createWindow(QWebEnginePage::WebWindowType type) {
    if (type == QWebEnginePage::WebBrowserTab) {
        storeHistory();
        return this;
    }
    return QWebEngineView::createWindow(type);
}
