// Prints, for each text given on the command line, the emoji found in it (where, its row and
// cell, the units it covers, its key and image name) and the text with every emoji replaced.
//
//     ui_emoji_print 'a😀 1️⃣ 👍🏽'

#include "ui/emoji/emojiconfig.h"
#include "ui/emoji/emojitable.h"

#include <QTextStream>

int main(int argc, char *argv[]) {
    emojiInit();
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (argc < 2) {
        out << "usage: " << argv[0] << " TEXT...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const QString text = QString::fromLocal8Bit(argv[i]);
        out << "text: " << text << '\n';
        const QChar *start = text.constData(), *end = start + text.size();
        for (const QChar *ch = start; ch < end;) {
            int length = 0;
            const EmojiPtr emoji = emojiFromText(ch, end, length);
            if (!emoji) {
                ++ch;
                continue;
            }
            out << "  at " << (ch - start) << ": row " << (emoji - EmojiTable::kRows) << ", cell "
                << emoji->column << ',' << emoji->row << ", length " << length << ", key "
                << QString::number(emojiKey(emoji), 16) << ", " << emojiUrl(emoji) << '\n';
            ch += length;
        }
        out << "replaced: " << emojiReplaceText(text, QStringLiteral("[emoji]")) << '\n';
    }
    return 0;
}
