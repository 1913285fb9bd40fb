#pragma once

// A plain message with one button that only closes the box, or, blocking, a message without
// any button that the user cannot close (no key closes it; the program replaces or hides the
// layer when it is done, as the notice of the database upgrade does with the layer held).
// Enter and Return press its button (cancelPressed(), then it closes); Escape closes as in
// every box.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/boxes/BoxMessageText.h"
#include "ui/style/style_auto.h"

class BoxButton;

class TipsMessageBox : public AbstractBox {
    Q_OBJECT

public:
    // An empty button text reads "OK".
    TipsMessageBox(const QString &text, const QString &buttonText,
                   const style::BoxButton &buttonStyle = st::defaultBoxButton);
    TipsMessageBox(const QString &text, bool blocking);

    bool blocking() const { return _blocking; }
    BoxButton *button() const { return _button; }
    const BoxMessageText &message() const { return _message; }
    void updateLink();

signals:
    void cancelled();
    void cancelPressed();

public slots:
    void onCancel();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    void closePressed() override;
    void hideAll() override;
    void showAll() override;

private:
    void init(const QString &text);

    bool _blocking = false;
    BoxMessageText _message;
    BoxButton *_button = nullptr;
};
