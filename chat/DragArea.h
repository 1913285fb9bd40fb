#pragma once

// The white panel laid over a chat while files are dragged over the window: a main text and a
// smaller description in the middle, lit up while the drag is over its inner area (the panel
// less st::dragPadding). Every drag event goes to the parent first, in the parent's
// coordinates; a drop the parent accepts is handed on with dropped().
//
// dropped() carries a pointer into the drop event: it is valid only while the signal runs.
// Receivers connect directly and keep nothing. The toolkit would queue any pointer, so the
// signal's argument is spelled DroppedMimeData and its type kept out of the meta-type system
// (below): a queued connection by signature is refused when it is made, and one made by
// member pointer is never delivered (the toolkit warns at the emission). No dangling pointer
// is ever handed over later.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/widgets/boxshadow.h"

#include <QMetaType>

class QMimeData;

using DroppedMimeData = const QMimeData *;

template <>
struct QMetaTypeId<const QMimeData *> {
    enum { Defined = 0 };
};

class DragArea : public TWidget, public Animated {
    Q_OBJECT

public:
    explicit DragArea(QWidget *parent);

    void setText(const QString &text, const QString &description);

    void otherEnter() { showStart(); }
    void otherLeave() { hideStart(); }
    // Stops any fade and hides at once; the hover and the text colour stay.
    void fastHide();

    // True when shown, not fading, and the global rectangle lies inside the inner area.
    bool overlaps(const QRect &globalRect) const;

    bool animStep(double ms) override;

    // The state, for tests.
    QString text() const { return _text; }
    QString description() const { return _description; }
    bool hovered() const { return _hovered; }
    bool hidingNow() const { return _hiding; }
    double opacity() const { return _opacity.current(); }
    QColor textColor() const { return _textColor.current(); }

signals:
    void dropped(DroppedMimeData data);

public slots:
    void hideStart();
    void hideFinish();
    void showStart();

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    QRect innerRect() const;
    void setHovered(bool hovered);

    bool _hiding = false;
    bool _hovered = false;
    anim::fvalue _opacity;
    anim::cvalue _textColor;
    BoxShadow _shadow;
    QString _text;
    QString _description;
};

// What is dragged over a chat, as the chat screen sees it when a drag enters: nothing, files,
// images that may go as files or as photos, images that go only as photos.
enum class DragState {
    None,
    Files,
    PhotoFiles,
    Image,
};

// The chat screen's two overlays for a kind of drag: which one shows, with which texts.
void updateDragAreas(DragArea *document, DragArea *photo, DragState state);
