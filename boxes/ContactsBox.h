#pragma once

// The chooser of the people of a voice or video conference. The list (ContactsInner) offers
// a group's members (less the customer-service account and the own one) or, without a
// group, the contacts; a filter narrows it (the characters of the filter in order in a
// person's search characters, from the list of the filter's first letter, or a piece of the
// display name), and public users found on the server follow under "Users search results".
// People are ticked by mouse or keyboard; a ticked found user stays below the bar once the
// filter is emptied. The box (ContactsBox) searches the server 900 ms after the last edit
// of a filter of two characters or more while connected, takes only the answer it waits for
// (earlier answers of its own are cached by their text), and Create (1 to 31 ticked) hands
// the own name and the ticked names to the content's conference start.
//
// Found users are owned by the shared pointers the search hands out: the list and the cache
// hold those, never a bare pointer from an answer.
//
// User-interface thread only.

#include "boxes/GroupInfoBox.h"
#include "protocol/XmppResultHandler.h"
#include "session/ops/PeerSearchIqs.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>
#include <vector>

class BoxButton;
class IconedButton;
class InputField;
class ScrollableBoxShadow;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

class ContactsInner : public TWidget {
    Q_OBJECT

public:
    struct ContactData {
        Text name;
        Text status;
        bool checked = false;
    };

    ContactsInner(CreatingGroupType kind, Xmpp::Group *group, QWidget *parent = nullptr);
    ~ContactsInner() override;

    void updateFilter(QString filter);
    // The users of one server answer, after those shown already (each name once).
    void peersSearchedReceived(const QString &query, const Xmpp::PeerRefs &peers);
    void chooseParticipant();
    void selectSkip(int dir);
    void selectSkipPage(int pixels, int dir);
    // The ticked user names: the rows' in name order, then the ticked found users; each
    // person once, and only those the registry or a search answer still holds.
    QStringList selected() const;
    int selectedCount() const { return _checkedCount; }
    void loadProfilePhotos(int yFrom);
    void refresh();

    CreatingGroupType creating() const { return _kind; }
    Xmpp::Group *inGroup() const { return _group; }

    // For the box and tests: the offered names in row order, the rows the filter leaves, the
    // found users shown for the filter and those ticked once, and the selections.
    QStringList rowNames() const;
    QStringList filteredNames() const;
    QStringList shownResultNames() const;
    QStringList toggledResultNames() const;
    const QString &filter() const { return _filter; }
    int hoveredRow() const { return _hovered; }
    int filteredSelection() const { return _filteredSel; }
    int resultSelection() const { return _resultSel; }
    int rowHeight() const { return _rowHeight; }
    // How many filter passes ran (a repeated key runs none).
    int filterRuns() const { return _filterRuns; }

signals:
    void mustScrollTo(int ymin, int ymax);
    void selectAllQuery();
    void searchByUsername();
    void chosenChanged();

public slots:
    void updateSel();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    struct Candidate {
        QString name;
        QString chars;       // search characters, lower case
        QString displayName; // lower case
    };
    struct Result {
        QSharedPointer<Xmpp::Peer> peer;
        std::shared_ptr<ContactData> data;
    };

    // The one record of a person: a row's, shared by a found entry of the same name.
    std::shared_ptr<ContactData> contactData(const QString &name);
    std::shared_ptr<ContactData> resultData(const QSharedPointer<Xmpp::Peer> &peer);
    bool isRow(const QString &name) const;
    void changeCheckState(ContactData &data, const QString &name);
    void paintDialog(Painter &p, const QString &name, ContactData &data, bool selected);
    void paintResult(Painter &p, const Result &result, bool selected);
    void updateSelectedRow();
    int rowCount() const;
    const std::vector<Result> &results() const;
    void scrollToSelection();

    int _rowHeight;
    CreatingGroupType _kind;
    Xmpp::Group *_group;
    QSet<QString> _checkedNames;
    std::vector<Candidate> _candidates;      // sorted by search characters
    QHash<QChar, QVector<int>> _letterLists; // candidate indices by a character they contain
    int _hovered = -1;
    QString _filter;
    QVector<int> _filtered;
    int _filteredSel = -1;
    bool _mouseSel = false;
    int _checkedCount = 0;
    QMap<QString, std::shared_ptr<ContactData>> _records;       // the rows', by name
    QMap<QString, std::shared_ptr<ContactData>> _resultRecords; // found strangers', by name
    std::vector<Result> _toggled;
    std::vector<Result> _shown;
    int _resultSel = -1;
    QPoint _lastMousePos;
    int _filterRuns = 0;
};

class ContactsBox : public ItemListBox {
    Q_OBJECT

public:
    static constexpr int kSearchDelay = 900;
    static constexpr int kMaxChosen = 31;

    ContactsBox(const QString &name, const QString &subject, const QImage &photo,
                CreatingGroupType kind, Xmpp::Group *group);
    ~ContactsBox() override;

    // How the box starts the conference (the content's onVoipConfSelectSure unless a test
    // sets its own); the setter returns the one it replaces.
    using ConferenceStarter = void (*)(const QString &name, const QString &subject,
                                       const QStringList &members, const QString &group);
    static ConferenceStarter setConferenceStarter(ConferenceStarter starter);

    ContactsInner *inner() const { return _inner; }
    InputField *filter() const { return _filter; }
    BoxButton *createButton() const { return _create; }
    const QTimer &searchTimer() const { return _searchTimer; }
    const QString &pendingRequest() const { return _pending; }
    bool cached(const QString &query) const { return _searchCache.contains(query); }
    QString titleText() const;
    QString titleCounter() const;

    void setInnerFocus() override;

public slots:
    void onFilterUpdate();
    void onFilterCancel();
    void onChosenChanged();
    void onScroll();
    void onCreate();
    bool onSearchByUsername(bool searchCache = false);
    void onNeedSearchByUsername();
    void onContactsUpdated();
    void onPeersSearched(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs peers);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    void peersSearchedReceived(const Xmpp::PeerRefs &peers, const QString &id);

    ContactsInner *_inner;
    InputField *_filter;
    IconedButton *_filterCancel;
    BoxButton *_create;
    ScrollableBoxShadow *_topShadow;
    ScrollableBoxShadow *_bottomShadow;
    QTimer _searchTimer;
    QString _lastQuery;
    QString _pending;
    QMap<QString, Xmpp::PeerRefs> _searchCache;
    QMap<QString, QString> _requestQueries;
    QString _name;
    QString _subject;
    QImage _photo;
};
