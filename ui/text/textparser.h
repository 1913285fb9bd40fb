#pragma once

// Fills a Text from one source string: the plain text, its blocks and its links. Created on
// the stack by the text's setters; all the work happens in the constructor.

#include "ui/text/text.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

class TextParser {
public:
    TextParser(Text *text, const QString &source, const TextParseOptions &options);
    TextParser(Text *text, const QString &source, const QList<EntityInText> &entities,
               const TextParseOptions &options);

    // The direction of the first strong character in [from, to): automatic when none.
    static Qt::LayoutDirection stringDirection(const QString &str, int32 from, int32 to);

    struct TextLinkData {
        QString url;
        int32 kind = 0; // -5 custom, -4 bot command, -3 mention, -2 hashtag, -1 e-mail,
                        // 0 link command (not shown whole), 1 web address
    };

private:
    void prepareEntities(int sourceLength);
    void parse(const TextParseOptions &options);
    // True when a link moved the position on.
    bool checkEntities();
    void skipTakenEntity();
    bool checkCommand();
    bool readCommand();
    void parseCurrentChar();
    void parseEmojiFromCurrent();
    void createBlock(int32 skipBack = 0);
    void createNewlineBlock();
    void createSkipBlock(int32 w, int32 h);
    void blockCreated();
    void getLinkData(const QString &original, QString &result, int32 &fullDisplayed) const;
    void createLinks(int flags);
    void appendShown(const QString &shown);

    Text *_t;
    QString _src;
    const QChar *_start = nullptr, *_end = nullptr, *_ptr = nullptr;
    bool _rich = false, _multiline = false;

    QList<EntityInText> _entities;
    QList<EntityInText>::const_iterator _waitingEntity, _entitiesEnd;

    QList<TextLinkData> _links;
    QMap<const QChar *, QList<int32>> _removeFlags;

    uint16 _maxLnkIndex = 0;
    int32 _flags = 0;
    uint16 _lnkIndex = 0;
    const EmojiData *_emoji = nullptr;
    int32 _blockStart = 0, _diacs = 0;
    QFixed _sumWidth = 0, _stopAfterWidth = 0;
    bool _sumFinished = false, _newlineAwaited = false;
    style::Color _color;
    QChar _ch;
    int32 _emojiLookback = 0;
    bool _lastSkipped = false, _checkTilde = false;
};
