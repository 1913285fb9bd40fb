#pragma once

// The small message and confirmation box of the poll and review windows: a child widget over
// the window's dim layer, never a dialog of its own. Its owner shows the dim layer, makes the
// box, places and shows it; the actions it was given decide what follows (the box never hides
// or deletes itself). An empty confirm text reads "OK"; an empty cancel text hides the cancel
// button. The size it is given is the least: it grows to show the whole text, which wraps only
// where one line would be wider than the window under it. While it shows it has the keyboard:
// Enter answers OK, Escape the cancel button (OK when there is none), and nothing typed reaches
// the fields under the dim layer. Hidden, it gives the keyboard back to its window.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QString>

#include <functional>

class BoxButton;
class QLabel;

class VoteInformBox : public TWidget {
    Q_OBJECT

public:
    using Action = std::function<void(QWidget *box)>;

    VoteInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                  Action confirmAction, const QString &cancelText, Action cancelAction);

    QLabel *label() const { return _label; }
    BoxButton *confirmButton() const { return _confirm; }
    BoxButton *cancelButton() const { return _cancel; }

public slots:
    void onConfirm();
    void onCancel();

protected:
    // The review's box: its own size and text position.
    VoteInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                  Action confirmAction, const QString &cancelText, Action cancelAction, QSize size,
                  QPoint textAt);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QSize fittedSize(QSize least);
    void layoutChildren();

    QLabel *_label;
    BoxButton *_confirm;
    BoxButton *_cancel;
    Action _confirmAction;
    Action _cancelAction;
    QPoint _textAt;
};

class ReviewInformBox : public VoteInformBox {
    Q_OBJECT

public:
    ReviewInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                    Action confirmAction, const QString &cancelText, Action cancelAction);
};
