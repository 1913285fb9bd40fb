#pragma once

// The labels: a rich text with clickable links wrapped to a style width (FlatLabel), a plain
// label that hides itself two seconds after each showing (AutoHideLabel), a bubble in the
// service-message look whose dots cycle while it is shown (WaitingLabel), and a read-only
// multi-line plain text whose height follows the text between two bounds and scrolls beyond
// them (ScrollableLabel).

#include "core/ITextLink.h"
#include "core/types.h"
#include "ui/style/style_records.h"
#include "ui/text/text.h"
#include "ui/widgets/scrollarea.h"
#include "ui/widgets/twidget.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <memory>

class MultilineTextArea;

class FlatLabel : public TWidget {
    Q_OBJECT

public:
    FlatLabel(QWidget *parent, const QString &text, const style::flatLabel &st,
              const style::textStyle &textSt);

    // Marked-up text; the pointer is tracked exactly when the text has links.
    void setRichText(const QString &text);
    // Plain text, markup characters shown as they are; the tracking stays as it was.
    void setText(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void resizeToText();
    void updateHover();

    Text _text;
    style::flatLabel _st;
    style::textStyle _textSt;
    QPoint _lastMousePos;
    TextLinkPtr _myLink;
};

class AutoHideLabel : public QLabel {
    Q_OBJECT

public:
    explicit AutoHideLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void startHide();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QTimer _hideTimer;
    int32 _hideTimeout = 2000;
};

class WaitingLabel : public TWidget {
    Q_OBJECT

public:
    WaitingLabel(QWidget *parent, const QString &text, int32 refreshInterval);

    QString displayText() const { return _displayText; }

protected:
    void timerEvent(QTimerEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void reset();
    void refresh();

    int _timerId = 0;
    int32 _interval;
    QString _text;
    QString _displayText;
    QPoint _textPos;
    QSize _textSize;
    QStringList _dots;
    int32 _dotIndex = 0;
};

class ScrollableLabel : public TWidget {
    Q_OBJECT

public:
    ScrollableLabel(QWidget *parent, const QString &text, const style::flatTextarea &st);
    ~ScrollableLabel() override;

    void setText(const QString &text);
    void setFont(const QFont &font);
    void setMaxLength(const int &length);
    // Bounds of the label's height; 0 or below: none.
    void setMinHeight(int height);
    void setMaxHeight(int height);
    int minLabelHeight() const { return _minLabelHeight; }
    int maxLabelHeight() const { return _maxLabelHeight; }

    ScrollArea *scrollArea() { return &_scroll; }
    MultilineTextArea *inner() const { return _inner.get(); }

signals:
    void resized();

public slots:
    void onInnerResize();

protected:
    void paintEvent(QPaintEvent *e) override {}
    void resizeEvent(QResizeEvent *e) override;

private:
    style::flatScroll _scrollStyle;
    ScrollArea _scroll;
    // Ours: the scroll area never owns what it scrolls.
    std::unique_ptr<MultilineTextArea> _inner;
    int _minLabelHeight = 0;
    int _maxLabelHeight = 0;
    QString _text;
};
