#pragma once

// What the join application box and the contact request box share: a blue title strip, one
// comment field with an error line under it, a hint to the user, the row of the peer the
// request is about (photo, name and a second line) and the submit button. A submit (the
// button or Enter) takes the trimmed comment; one longer than the limit shows "Comments
// limited in 15 chars" and sends nothing, any other comment (empty too) goes to the box's own
// request. An error stays shown until another one replaces it.
//
// The peer belongs to the peer registry; the box keeps its name lines and paints the photo
// only while the peer lives.
//
// User-interface thread only.

#include "core/types.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

#include <QPointer>

class BoxButton;
class InputField;

namespace Xmpp {
class Peer;
}

class CommentRequestBox : public AbstractBox {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString submit;
        QString placeholder;
        QString hint;
        QString name;
        QString second;
    };

    InputField *field() const { return _field; }
    BoxButton *submitButton() const { return _submit; }
    const QString &title() const { return _title; }
    const QString &errorText() const { return _error; }
    const Text &nameLine() const { return _nameLine; }
    const Text &secondLine() const { return _secondLine; }
    Xmpp::Peer *peer() const;

public slots:
    void onSubmit();

protected:
    CommentRequestBox(Xmpp::Peer *peer, const Texts &texts);

    // The comment passed the limit: sends the request.
    virtual void submitComment(const QString &comment) = 0;
    // The error line, with the field's text selected, focused and marked.
    void showFieldError(const QString &text);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    int contentWidth() const;

    int32 _hintHeight = 0;
    QString _title;
    Text _hint;
    Text _nameLine;
    Text _secondLine;
    BoxButton *_submit = nullptr;
    InputField *_field = nullptr;
    QString _error;
    QPointer<Xmpp::Peer> _peer;
};
