#pragma once

// The composer's message field: the flat text area that turns a pasted or dropped image or
// single local file into an upload request to the chat screen instead of text.

#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/flattextarea.h"

class MessageFieldDelegate;

class MessageField : public FlatTextarea {
    Q_OBJECT

public:
    MessageField(QWidget *parent, MessageFieldDelegate *delegate, const style::flatTextarea &st,
                 const QString &placeholder = QString(), const QString &text = QString());

    // Whether the text holds anything but spaces, line breaks and characters sent as spaces.
    bool hasSendText() const;

    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

signals:
    void focused();

public slots:
    void onEmojiInsert(EmojiPtr emoji);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    MessageFieldDelegate *_delegate;
};
