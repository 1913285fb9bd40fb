#pragma once

// The helper's web view. A link or script that opens a new tab loads in this same view; the
// page's history before it is kept in the view's back list (newest first, at most 30), so
// that the right-click "back" can return there once the engine's own history cannot go
// back. Pop-ups and dialog windows that a page asks for open nothing. The engine's own
// context menu is never shown.

#include <QList>
#include <QUrl>
#include <QWebEngineView>

class TessalyWebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit TessalyWebView(QWidget *parent = nullptr);

    // Both clear the back list, then do what the engine's view does.
    void setPage(QWebEnginePage *page);
    void setUrl(const QUrl &url);

    // Appends the page's history, from the current entry down to the first, to the back list.
    void storeHistory();
    QList<QUrl> backList() const { return _backList; }

    static constexpr int BackListLimit = 30;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QList<QUrl> _backList;
};
