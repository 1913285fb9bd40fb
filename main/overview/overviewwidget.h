#pragma once

// The shared-files screen in place of a chat: the title in the top bar (the kind's header,
// "Files overview" and so on, and the count the server gives), the list of the shown category in a
// scroll area, the slide in over a picture of what was shown before, the next page asked while
// fewer than five screens of rows remain below the visible part, and Escape back to the chat.
//
// User-interface thread only.

#include "main/mainpages.h"
#include "main/overview/overviewinner.h"
#include "main/pagebarslide.h"

#include <QPixmap>
#include <QTimer>

#include <functional>

class FlatInput;
class MainWidget;
class OverViewPinner;
class OverViewTypeInner;
class PlainShadow;
class ScrollArea;

class OverviewWidget : public MainOverview, public OverviewInnerHost {
    Q_OBJECT

public:
    OverviewWidget(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type, qint64 category);
    ~OverviewWidget() override;

    Xmpp::Peer *peer() const override;
    int lastScrollTop() const override;
    void animShow(const QPixmap &previousContent, const QPixmap &previousTopBar, bool back,
                  int scrollTop) override;
    void fastShow(bool back, int lastScrollTop) override;
    void clear() override;
    void topBarClick() override;
    void paintTopBar(QPainter &p, double over, int decreaseWidth) override;
    void updateWideMode() override;
    MediaOverviewType type() const override;
    void switchType(MediaOverviewType type) override;
    qint64 category() const override;
    int lastWidth() const override { return width(); }
    void itemRemoved(HistoryItem *item) override;
    void msgUpdated(const QString &peer, const HistoryItem *item) override;
    void onForwardSelected() override;
    void onDeleteSelected() override;
    // Neither has a meaning on this screen.
    void onRemoteDestroySelected() override {}
    void uploadFileToOrvoCloud() override {}
    void onMoveToCategorySelected() override;
    void onClearSelected() override;
    void onCleanFileSelected() override;
    void fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete) override;
    void forwardSelected() override { onForwardSelected(); }
    void deleteSelected() override { onDeleteSelected(); }

    void updateAfterDrag() override;

    // The drag selection's scroll step for a distance beyond the visible part.
    static int selectingScrollStep(int delta);
    // The point kept inside the visible part of the list.
    QPoint clampMousePosition(QPoint point) const override;
    // A selecting drag at a list point beyond the visible part scrolls the list every 15 ms
    // towards it; inside the visible part it stops.
    void checkSelectingScroll(QPoint point) override;
    void noSelectingScroll() override;
    int listLeft() const override;
    void goBack() override { topBarClick(); }
    const QTimer &selectingScrollTimer() const { return _scrollTimer; }
    int selectingScrollDelta() const { return _scrollDelta; }

    // OverviewInnerHost
    void setCountInTopBar(quint64 total) override;
    void setCategoryMsgCount(qint64 category, quint64 count) override;
    void decreaseCategoryMsgCount(qint64 category, int by) override;
    bool inSearch() const override { return _inSearch; }
    void updateTopBarSelection() override;
    void tellFailure(const QString &text) override;

    // The title of the top bar as it stands: the kind's header, "Scan Type" in the own cloud,
    // "History" for a channel's articles, and, while the files are shown, the server's count
    // after it.
    QString title() const;
    // The header of a kind: "Photos overview", "Files overview", ...
    static QString kindHeader(MediaOverviewType type);
    // The list back at its top.
    void scrollReset();
    // The personal cloud folder outside the single-chat files: the category column and the
    // search field beside the list.
    bool cloudLayout() const;
    // The column's width on a screen of this width.
    static int columnWidth(int screenWidth);
    // The list shows another category (a search that runs goes on in it).
    void switchInnerCategory(qint64 category);
    OverViewTypeInner *typeInner() const { return _typeInner; }
    FlatInput *searchField() const { return _search; }
    OverviewInner *inner() const { return _inner; }
    ScrollArea *scrollArea() const { return _scroll; }
    bool animStep_show(double ms);
    // Where the list opens when no scroll top was kept: the playing song's row centred for
    // the songs, the top for the links, else the bottom of the list.
    int countBestScroll() const;
    // The upload tip placed over the list at each layout (none is made here).
    void setPinner(OverViewPinner *pinner);
    OverViewPinner *pinner() const { return _pinner; }
    // The hook for the tip after the screen first shows, the categories arrive and entries
    // were filed; there is no tip to follow yet.
    void onUpdatePinner(const QString &uid = QString()) { Q_UNUSED(uid); }

public slots:
    void activate() override;
    void onFilterUpdate();
    void onDeleteSelectedSure() override;
    void onDeleteContextSure() override;
    void onScroll();
    void onScrollTimer();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

    MainWidget *_content;
    ScrollArea *_scroll;
    OverviewInner *_inner;
    PageBarSlide _slide;
    PlainShadow *_sideShadow;
    PlainShadow *_topShadow;
    QString _count; // the server's count, empty until the first page
    bool _inSearch = false;
    ScrollArea *_typeScroll;
    OverViewTypeInner *_typeInner;
    FlatInput *_search;
    QString _header; // of the shown kind
    bool _shown = false;
    // Set only while the layout moves the list back to its kept scroll top.
    bool _noDropResize = false;
    OverViewPinner *_pinner = nullptr;
    // The scroll top the list takes once the screen is done showing.
    int _scrollSetAfterShow = 0;
    QTimer _scrollTimer;
    int _scrollDelta = 0;

    void doneShow();
    // Runs `change` (another kind or category) with the selection auto-scroll stopped, no
    // selection in the top bar and the list back at its top.
    void switchShown(const std::function<void()> &change);
};
