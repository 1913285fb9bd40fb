#pragma once

// The scrolling lists of the discovery boxes: the organisation's public people
// (publicUserBoxInner) or public groups (publicGroupBoxInner), loaded 30 at a time while the
// user scrolls, and filtered by one server query of up to 200 for the text the box hands
// over. While browsing, row 0 is the link row that switches the box to its other list; while
// filtering, the rows are the server's results.
//
// Every row shows a record the list owns, copied from the result's peer while its signal is
// delivered; one record per name serves both modes. The list accepts only the answers to its
// own outstanding page and filter queries (other lists ask with the same operations), and
// forgets a page the server never answers after a watchdog longer than the request's own
// waits, so that scrolling asks for it again.
//
// The host box decides what a click on a peer does and which peers stay ticked.
//
// User-interface thread only.

#include "session/peer/User.h"
#include "ui/images/images.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class publicPeerBox;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

class publicPeerBoxInner : public TWidget {
    Q_OBJECT

public:
    enum PeerType { PeerTypeUser = 0, PeerTypeGroup = 1 };
    static constexpr int kPageSize = 30;
    static constexpr int kFilterCount = 200;
    // Longer than a page request's time-outs and retries together.
    static constexpr int kPageWatchdogMs = 130000;

    struct PublicPeerData {
        QString name;
        QString nickname;
        Xmpp::User::Gender gender = Xmpp::User::Male;
        QString remark;
        QString location;
        QString avatarThumb;
        QString avatar;
        QString orvoId;
        quint64 departmentId = 0;
        QString department;
        QString departmentGroup;
        QString owner;
        bool security = false;
        bool selfMember = false;
        int memberCount = 0;
        QString nameText;
        QString ownerText;
        bool contact = false;
        bool hover = false;
        bool selected = false;
        bool kept = false;
        ImagePtr photo;

        void parseBy(Xmpp::User *user);
        void parseBy(Xmpp::Group *group);
        bool isUser() const;
        bool isGroup() const;
        // A new peer of the record's fields, autosave off; the caller owns it.
        Xmpp::Peer *parseToPeer() const;
    };

    publicPeerBoxInner(PeerType type, publicPeerBox *host);
    ~publicPeerBoxInner() override;

    void updateFilter(const QString &filter);
    void refresh();
    void reset();
    void preloadPeerData(int bottom);
    void sendLoadRequest();

    int allCount() const;
    int currentLastIndex() const { return _lastIndex; }
    QStringList currentPeers() const;
    void setPeerSelected(const QString &name, bool selected);
    QMap<QString, PublicPeerData *> selectedPeers() const;
    void setChangeInnerEnable(bool enable) { _switchEnabled = enable; }
    bool changeInnerEnabled() const { return _switchEnabled; }
    void setGroup(Xmpp::Group *group) { _memberGroup = group; }
    void selectSkip(int direction);
    void selectSkipPage(int pixels, int direction);

    void clearFilterData();
    void clearPeerData();
    void clearQueryData();
    void clearAllData();

    // A left click at a point of the widget.
    void chooseParticipant(QPoint point);

    // What the tests read.
    int rowHeight() const { return _rowHeight; }
    int linkRowHeight() const { return _linkRowHeight; }
    bool filtering() const { return !_filter.isEmpty(); }
    bool isLoading() const { return _loading; }
    // No page is asked for any more: the server's last page was short, empty or held only
    // names already listed.
    bool pagingEnded() const { return _pagingEnded; }
    // A page the server refused is asked for again only once the person scrolls.
    bool pagingPaused() const { return _pausedAfterFailure; }
    bool isSearching() const { return _searching; }
    int pageCounter() const { return _pageCounter; }
    const QVector<QString> &listKeys() const { return _listKeys; }
    const QVector<QString> &resultKeys() const { return _resultKeys; }
    PublicPeerData *record(const QString &name) const { return _pool.value(name); }
    int hoverRow() const { return _hoverRow; }
    QString pageRequest() const { return _pageRequest; }
    QString filterRequest() const { return _filterRequest; }
    const QTimer &pageWatchdog() const { return _watchdog; }
    // The row's band in the widget, empty for no such row.
    QRect rowRect(int row) const;

public slots:
    void updateSel();
    void updateSelectedRow();
    void onPublicPeerQueryReceived(QString requestId, QVector<Xmpp::Peer *> *peers, quint64 total,
                                   QString filter);
    // A page or filter query the server refused.
    void onQueryFailed(QString requestId);
    // The watchdog: an outstanding page or search that was never answered is forgotten.
    void onPageWatchdog();
    // The person scrolled the list's area: a refused page may be asked for again.
    void onAreaScrolled();

protected:
    virtual void init();
    virtual void paintFirstLinkItem(Painter &p) = 0;
    virtual QString queryPeers(int start, int count, const QString &filter) = 0;
    virtual void paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left, int &top) = 0;
    virtual void updateDetailButton() {}

    void paintItem(Painter &p, PublicPeerData *record, bool separator);
    bool highlighted(const PublicPeerData *record) const;
    PublicPeerData *rowRecord(int row) const;
    int rowCount() const;
    // The text pen of a row: white on a chosen row.
    QColor textPen(const PublicPeerData *record) const;

    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

    publicPeerBox *_host;
    PeerType _type;
    int _rowHeight;
    int _linkRowHeight;
    int _hoverRow = -1;
    bool _switchEnabled = true;
    QMap<QString, PublicPeerData *> _listMap;

private:
    // Whether the own account came and was left out.
    bool merge(QVector<Xmpp::Peer *> *peers, QVector<QString> &keys,
               QMap<QString, PublicPeerData *> &map, bool *appended);

    QVector<QString> _listKeys;
    QVector<QString> _resultKeys;
    QMap<QString, PublicPeerData *> _resultMap;
    QMap<QString, PublicPeerData *> _pool; // owns the records
    int _pageCounter = 0;
    int _total = 0;
    bool _selfListed = false; // a page held the own account, which _total counts
    int _lastIndex = 0;
    QString _filter;
    bool _searching = false;
    bool _loading = false;
    bool _pagingEnded = false;
    bool _pausedAfterFailure = false;
    bool _mouseSel = false;
    QPoint _lastMousePos;
    int _preloadDistance = 0;
    Xmpp::Group *_memberGroup = nullptr;
    QString _pageRequest;
    QString _filterRequest;
    QTimer _watchdog;
};

class publicUserBoxInner : public publicPeerBoxInner {
    Q_OBJECT

public:
    publicUserBoxInner(PeerType type, publicPeerBox *host);

protected:
    void init() override;
    void paintFirstLinkItem(Painter &p) override;
    QString queryPeers(int start, int count, const QString &filter) override;
    void paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left, int &top) override;
};

class publicGroupBoxInner : public publicPeerBoxInner {
    Q_OBJECT

public:
    publicGroupBoxInner(PeerType type, publicPeerBox *host);

public slots:
    void onPublicGroupQueryReceived(QString requestId, QVector<Xmpp::Peer *> *peers, quint64 total,
                                    QString filter);

protected:
    void init() override;
    void paintFirstLinkItem(Painter &p) override;
    QString queryPeers(int start, int count, const QString &filter) override;
    void paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left, int &top) override;

private:
    QString _ownerLabel;
    QString _orvoIdLabel;
};

// The link row of both lists: the other list's icon and name.
namespace PublicPeerRows {
void paintLinkRow(Painter &p, publicPeerBoxInner *list, int height, bool enabled, bool hovered,
                  bool hasRecords, const QPixmap *icon, int shift, const QString &text);
} // namespace PublicPeerRows
