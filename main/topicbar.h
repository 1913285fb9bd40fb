#pragma once

// The bar on top of the topic side panel: a back arrow with the topic's title ("#plan"),
// which fades in while the pointer is over the bar and goes back when clicked, and the
// "Export" button at the right edge. st::topBarHeight high, with a line of shadow at its
// bottom.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/text/text.h"
#include "ui/widgets/twidget.h"

class FlatButton;
class PlainShadow;

class TopicBar : public TWidget {
    Q_OBJECT

public:
    explicit TopicBar(QWidget *parent);
    ~TopicBar() override;

    // The topic as shown, with its leading "#".
    void setBackTitle(const QString &title);
    QString backTitle() const { return _backTitle; }
    // Where a release goes back (bar coordinates).
    QRect backRect() const { return _backRect; }
    FlatButton *exportButton() const { return _export; }
    double hoverValue() const { return _hover.current(); }

    bool topicBarAnimStep(double ms);

signals:
    void goBack();
    void exportTopic();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void enterFromChildEvent(QEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Lays the title out for the room left of the export button and rebuilds the back area.
    void layoutTitle();
    void hoverTo(double target);

    QString _backTitle;
    Text _title;
    int _titleWidth = 0;
    QRect _backRect;
    FlatButton *_export = nullptr;
    PlainShadow *_shadow = nullptr;
    anim::fvalue _hover{0};
    Animation _hoverAnimation;
};
