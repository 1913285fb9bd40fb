#pragma once

// The separate window of the channels' top articles: one feed across channels, read from the
// server in pages of 60 from index 1. A full page asks for the next one as soon as the rows
// end less than three list heights below the visible part; a short, empty or refused page
// ends the paging for the window's life. Each article shows its title cut to two lines, its
// channel and its cover at the box's right; a click inside the article box opens it in the
// browser helper. The list shows only while security mode is on. The window keeps its
// placement in cTopArticleWindowPos().
//
// User-interface thread only (the list's mutex only guards its paging against itself).

#include "history/ChannelArticle.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class ImageButton;
class ScrollableBoxShadow;

namespace style {
class Font;
}

// One article of the feed and its two-line title, laid out once per article-box width.
class ChannelTopArticleListViewItem {
public:
    explicit ChannelTopArticleListViewItem(const QString &articleId);

    QString articleID() const { return _article.articleID(); }
    QString channelID() const { return _article.channelID(); }
    ChannelArticle &article() { return _article; }
    const ChannelArticle &article() const { return _article; }
    QString shownTitle() const { return _shownTitle; }

    void paint(Painter &p, const ListViewRow *row);
    QString toContent() const { return _article.toContent(); }

    // The title cut to the first 100 characters, then shortened one character at a time with
    // "..." until its height at `width` is at most two lines of the font (titles of two
    // characters or less stay as they are); `height` gets the shown title's height.
    static QString cutTitle(const QString &title, const style::Font &font, int width, int *height);

private:
    ChannelArticle _article;
    int _layoutWidth = 0;
    QString _shownTitle;
    int _titleHeight = 0;
};

class ChannelTopArticleListView : public TWidget,
                                  public ListViewDelegate,
                                  public ListViewDataSource {
    Q_OBJECT

public:
    static constexpr int kPageLength = 60;

    explicit ChannelTopArticleListView(QWidget *parent);
    ~ChannelTopArticleListView() override;

    void init();
    void preloadTopArticle();
    void parseItemFromArticleString(const QString &text);

    int totleCount() const { return _total; }
    bool pagingStopped() const { return _pagingStopped; }
    QString pendingRequestId() const { return _pendingId; }
    QStringList articleOrder() const { return _order; }
    ChannelTopArticleListViewItem *record(const QString &id) const { return _records.value(id); }
    // The text the empty list shows ("Searching..." while a page is asked for, else "No
    // articles!"); empty once there are rows.
    QString backgroundText() const;
    ListView *listView() { return &_listView; }
    // Whether a row event at x of a row of this width counts (inside the article box).
    static bool insideArticleBox(int x, int rowWidth);

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &shape) override;

public slots:
    void onScrolled();
    void queryChannelTopArticleResult(QString id, QString articlesJson, quint64 total,
                                      int errorcode, QString info);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The record of an article row at this index and the row, else false.
    bool articleRow(ListView *list, int index, ChannelTopArticleListViewItem **record,
                    ListViewRow **row) const;

    ListView _listView;
    QStringList _order;
    QMap<QString, ChannelTopArticleListViewItem *> _records;
    QString _currentId;
    QMutex _mutex;
    bool _pagingStopped = false;
    int _total = 0;
    QString _pendingId;
    // Answers that came while a page request was being sent.
    struct EarlyAnswer {
        QString id;
        QString articlesJson;
        quint64 total = 0;
        int errorcode = 0;
    };
    bool _sendingPage = false;
    QList<EarlyAnswer> _earlyAnswers;
};

class ChannelTopArticleBox : public QWidget {
    Q_OBJECT

public:
    explicit ChannelTopArticleBox(int width = 0);
    ~ChannelTopArticleBox() override;

    ChannelTopArticleListView *list() const { return _list; }

    // The default size before the screen's clamp.
    static QSize defaultSize();

public slots:
    void onClose();
    void onMinisize();
    void onMaxSize();
    void onRestore();
    void onSecurityModeChange();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    ChannelTopArticleListView *_list;
    ImageButton *_titleIcon;
    ImageButton *_minimize;
    ImageButton *_maximize;
    ImageButton *_restore;
    ImageButton *_close;
    ScrollableBoxShadow *_titleShadow;
    int _titleHeight;
    int _dragMode = 0;
    QPoint _dragOrigin;
    bool _closing = false;
};
