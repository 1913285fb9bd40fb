#pragma once

// Four views of the pinned-message bar: the text view (texts and every type without a view
// of its own), which shows the first line when collapsed and the whole chat-list text when
// expanded; the card view, with its kind button that opens the card's peer; the image view,
// a thumbnail collapsed and a larger picture expanded; and the channel article view, whose
// cover and title open the article. Only the text and image views collapse.
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "history/PinnerWidgetInner.h"
#include "ui/images/images.h"
#include "ui/text/text.h"

#include <memory>

class FlatTextarea;
class LinkButton;
class PhotoData;
class QLabel;

namespace Xmpp {
class Peer;
}

class PinnerWidgetInnerText : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    // A collapsed first line longer than this is cut to it and " ..." follows.
    static constexpr int kCollapsedMaxChars = 50;

    PinnerWidgetInnerText(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    bool init() override { return setMsgUid(msgUid()); }
    void onCollapse() override;
    int collapseStatus() const override { return _collapsed ? 1 : 0; }
    void updateMsg() override {}

    FlatTextarea *textArea() const { return _text; }
    // The collapsed line of a text before it is elided to the width.
    static QString collapsedLine(const QString &text);

public slots:
    void onContentResize();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    FlatTextarea *_text;
    bool _collapsed = true;
};

class PinnerWidgetInnerCard : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    PinnerWidgetInnerCard(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    bool init() override { return setMsgUid(msgUid()); }
    void updateMsg() override {}

    LinkButton *kindButton() const { return _kind; }
    QLabel *nameLabel() const { return _name; }
    QLabel *idLabel() const { return _id; }

public slots:
    void onShowPeer();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Xmpp::Peer *_peer = nullptr;
    LinkButton *_kind;
    QLabel *_name;
    QLabel *_id;
};

class PinnerWidgetInnerImage : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    PinnerWidgetInnerImage(QWidget *parent, const QString &uid, int width);

    bool setMsgUid(const QString &uid) override;
    bool init() override { return setMsgUid(msgUid()); }
    void onCollapse() override;
    int collapseStatus() const override { return _collapsed ? 1 : 0; }
    void updateMsg() override {}

    PhotoData *photo() const { return _photo; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    PhotoData *_photo = nullptr;
    bool _collapsed = true;
};

class PinnerWidgetInnerArticle : public PinnerWidgetInnerBase {
    Q_OBJECT

public:
    PinnerWidgetInnerArticle(QWidget *parent, const QString &uid, int width);
    ~PinnerWidgetInnerArticle() override;

    bool setMsgUid(const QString &uid) override;
    bool init() override { return setMsgUid(msgUid()); }
    void updateMsg() override {}

    const Text &title() const { return _titleText; }
    bool hasOpenLink() const { return bool(_open); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TextLinkPtr _open;
    ImagePtr _cover;
    std::unique_ptr<Image> _ownCover; // the cloud image is registered nowhere else
    Text _titleText;
};
