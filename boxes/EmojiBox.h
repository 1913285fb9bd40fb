#pragma once

// The text emoticons the program replaces, each under the emoji that stands for it, in rows of
// seven under the blue title "Supported emoji". An emoticon whose emoji has a skin tone chosen
// by the user shows that tone. Enter and Return close it, like Escape.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QVector>

struct EmojiData;

class EmojiBox : public AbstractBox {
    Q_OBJECT

public:
    static constexpr int kPerRow = 7;

    struct Block {
        const EmojiData *emoji = nullptr;
        QString text;
    };

    EmojiBox();

    const QVector<QVector<Block>> &blocks() const { return _blocks; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void fillBlocks();

    int _esize = 0;
    int _blockHeight = 0;
    QVector<QVector<Block>> _blocks;
};
