#pragma once

// The boxes that ask a question or tell something: ConfirmBox (a text with a confirm and a
// cancel button, or, informative, with one button), InformBox (the informative form),
// ResendComfirmBox (resend a failed message?) and ConfirmLinkBox (open this link?).
//
// How a ConfirmBox reports (actions run with an empty map, at most once, and are emptied):
//   confirm button, Enter or Return: confirmed(); with a confirm action, the action, then the
//                   box closes;
//   cancel button:  cancelPressed(), the cancel action if any, then the box closes;
//   Escape:         the box closes, no action runs.
// Closing is cancelled() then closed(). The informative box's one button and Enter give
// confirmed(), cancelPressed(), cancelled(), closed(). Without actions, the opener's slot of
// confirmed() decides what happens to the box. Enter presses the confirm button as a click
// does (the box's default button), so every form answers it as its button.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/boxes/BoxMessageText.h"
#include "ui/style/style_auto.h"

#include <QMap>

#include <functional>

class BoxButton;

class ConfirmBox : public AbstractBox {
    Q_OBJECT

public:
    using Action = std::function<void(const QMap<QString, QString> &)>;

    // Empty button texts read "OK" and "Cancel".
    ConfirmBox(const QString &text, const QString &confirmText = QString(),
               const style::BoxButton &confirmStyle = st::defaultBoxButton,
               const QString &cancelText = QString(),
               const style::BoxButton &cancelStyle = st::cancelBoxButton);
    ConfirmBox(const QString &text, Action confirmAction, Action cancelAction,
               const QString &confirmText = QString(),
               const style::BoxButton &confirmStyle = st::defaultBoxButton,
               const QString &cancelText = QString(),
               const style::BoxButton &cancelStyle = st::cancelBoxButton);
    // The informative form: one button; its text may carry links and markup. The flag
    // changes nothing.
    ConfirmBox(const QString &text, const QString &buttonText, const style::BoxButton &buttonStyle,
               bool informative);

    bool informative() const { return _informative; }
    const BoxMessageText &message() const { return _message; }
    BoxButton *confirmButton() const { return _confirm; }
    BoxButton *cancelButton() const { return _cancel; }

    // The hovered link again, for the cursor where it is now.
    void updateLink();

signals:
    void confirmed();
    void cancelled();
    void cancelPressed();

public slots:
    void onCancel();
    void onConfirmed();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    void closePressed() override;
    void hideAll() override;
    void showAll() override;

private:
    void init(const QString &text);

    bool _informative = false;
    BoxMessageText _message;
    BoxButton *_confirm = nullptr;
    BoxButton *_cancel = nullptr;
    Action _confirmAction;
    Action _cancelAction;
};

class InformBox : public ConfirmBox {
    Q_OBJECT

public:
    explicit InformBox(const QString &text, const QString &buttonText = QString(),
                       const style::BoxButton &buttonStyle = st::defaultBoxButton)
        : ConfirmBox(text, buttonText, buttonStyle, true) {}
};

// Its confirm button, and so Enter, resends: confirmed(peer, message id) with the values of
// setValue, after the plain confirmed() that nothing listens to.
class ResendComfirmBox : public ConfirmBox {
    Q_OBJECT

public:
    ResendComfirmBox(const QString &text, const QString &confirmText, const QString &cancelText);

    void setValue(const QString &peerName, const QString &messageId);

signals:
    void confirmed(const QString &peerName, const QString &messageId);

public slots:
    void onConfirmed();

private:
    QString _peerName;
    QString _messageId;
};

// "Open this link?" with the address as plain text (never clickable itself). Confirming
// opens it through the text engine's links, which refuse every scheme but http, https, ftp
// and mailto (a mail address as mail, anything else as a web link), and closes the whole
// layer, boxes waiting below included.
class ConfirmLinkBox : public ConfirmBox {
    Q_OBJECT

public:
    explicit ConfirmLinkBox(const QString &url);

    const QString &link() const { return _url; }

public slots:
    void onOpenLink();

private:
    QString _url;
};
