#pragma once

// The view of one pinned message inside the pinned-message bar (history/PinnerWidget.h): the
// abstract view with the loading steps every view shares, and the factory that picks the
// view by the message's type (texts and every type without a view of its own get the text
// view). The views themselves are in history/PinnerViews.h (texts, cards, images, channel
// articles) and history/PinnerMediaViews.h (files, voice messages, videos).
//
// A view keeps the history item of its message (found or made on loading, never owned) and
// refuses a message that the registries do not know, whose sender or chat is not registered,
// or whose media is missing or of another kind. Positions inside a view are computed once,
// at construction, from the sizes its children have then: a label without its text still has
// the toolkit's initial child size (100 × 30), and so has the view itself.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QString>

class HistoryItem;
class QLabel;

namespace style {
class Color;
} // namespace style

namespace Xmpp {
class Message;
class User;
} // namespace Xmpp

class PinnerWidgetInnerBase : public TWidget {
    Q_OBJECT

public:
    PinnerWidgetInnerBase(QWidget *parent, const QString &uid);

    // Loads the message into the view; false when the view cannot show it.
    virtual bool setMsgUid(const QString &uid) = 0;
    // Why the message is pinned for the user ("{sender} @ you"), empty when none applies.
    virtual QString titleString() const { return _title; }
    // Names may have changed (a member's new name): the title names the sender as he is
    // named now. True when the title changed.
    bool namesChanged();
    // setMsgUid(msgUid()) in every view.
    virtual bool init() = 0;
    virtual void onCollapse() {}
    // -1: the view does not collapse; 1 collapsed; 0 expanded.
    virtual int collapseStatus() const { return -1; }
    // Shows the media record's current state (transfer, playback).
    virtual void updateMsg() = 0;

    QString msgUid() const { return _uid; }
    int contentWidth() const { return _contentWidth; }
    // The history item the view shows (not owned); null before loading and after the item
    // went away.
    HistoryItem *item() const { return _item; }
    // The item is about to be freed, or another takes its place: the view lets go of it.
    void itemRemoved(const HistoryItem *item);
    void itemReplaced(const HistoryItem *oldItem, HistoryItem *newItem);

signals:
    // The view's height changed.
    void contentResized();

protected:
    // What the shared loading steps found.
    struct Loaded {
        Xmpp::Message *message = nullptr;
        Xmpp::User *sender = nullptr;
        HistoryItem *item = nullptr; // null when not asked for
    };
    // The message of the uid and its sender; with `withItem` also its chat and the history
    // item, made (detached, laid out at the content width) when none is registered. False
    // when any of them is missing.
    bool loadCommon(const QString &uid, bool withItem, Loaded *loaded);
    // The title by the message's marks: attention, then a mention of the user, then a reply.
    void setTitleFor(const Loaded &loaded);

    void resizeEvent(QResizeEvent *e) override;
    // Mouse moves over a view stay with the view.
    void mouseMoveEvent(QMouseEvent *e) override;

    HistoryItem *_item = nullptr;
    QString _title;
    int _lastHeight = 0;
    int _contentWidth = 0;

private:
    QString _uid;
};

class PinnerWidgetInnerFactory {
public:
    // A view for the message of uid, `width` wide, owned by the caller and a child of
    // parent; null when the message is unknown or the view refuses it.
    static PinnerWidgetInnerBase *createByMsgUID(QWidget *parent, const QString &uid, int width);
};

namespace Pinner {

// A plain-text label of the views (peer-written texts never render as markup) in that
// colour and st::mediaFont.
void styleLabel(QLabel *label, const style::Color &color);
// Shows the text and fits the label to it.
void setLabelText(QLabel *label, const QString &text);
// The view repaints whenever the window reports a loaded image (its thumbnail, photo or
// cover among them).
void repaintOnImageLoaded(QWidget *view);

} // namespace Pinner
