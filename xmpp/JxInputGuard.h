#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// Looks at every received byte before the XML reader does, for what the reader cannot be
// trusted with. Bytes that are not UTF-8 make the reader wait for more data for ever
// instead of failing. And an element's tree costs many times its bytes (an empty child,
// four bytes, becomes a node of some hundred bytes; a start tag's attributes are all held
// and compared with each other before the reader returns the tag), so top-level elements
// are bounded by their number of elements and attributes as well as by their bytes.
// It follows the markup only as far as counting needs: tags, quoted attribute values,
// comments, CDATA sections, processing instructions and declarations. Where it misreads
// malformed input, the reader rejects that input on its own.
//
// The server's answers to this client's own requests (the account data, history pages,
// directory pages) may be far larger than anything else it sends: a top-level element whose
// start tag `isAnswer` accepts is held to the answer bounds instead.
//
// In the same pass it takes out of the data the texts the reader is not given: the text of
// such an answer that goes elsewhere (textAround), and long plain texts that go into the tree
// as they are (treeTexts).
class JxInputGuard {
public:
    struct Bounds {
        qint64 bytes = 1;
        int nodes = 1;
        qint64 answerBytes = 1;
        int answerNodes = 1;
    };
    // Told the start tag of each top-level element (at most kMaxCapturedTag bytes of it;
    // a longer one is never an answer).
    std::function<bool(const QByteArray &startTag)> isAnswer;
    // Told the start tag of each answer: the name of the element whose text goes around the
    // reader (see JxOutgoingClient::takeAnswerText), or nothing.
    std::function<QByteArray(const QByteArray &startTag)> answerTextElement;

    // The runs of the last data admitted that are such text, as [from, to) pairs in order:
    // Base64 and blanks directly inside that element. They are not the reader's: it sees the
    // element empty. Any other character there (markup, an entity, text beyond ASCII) ends
    // the runs, and the rest of the element's text goes to the reader as usual.
    const QVector<QPair<int, int>> &textAround() const { return m_around; }
    // Told each run of such text as it is found, before the reader reads anything after it.
    std::function<void(const char *text, int size)> aroundText;

    // Long texts that the reader is not given either, but that go into the tree as the
    // reader would have read them: the whole text of an element inside a stanza (not an
    // answer), directly after its start tag and up to the next '<' in the same data, of
    // kMinTreeText bytes or more that are all kTreeTextByte (JxInputGuard.cpp) and not all
    // blanks (a chat
    // message's Base64 body). Each comes with the number of start tags up to and with
    // the element's own since the stream began, for the reader to put it after that tag.
    // Read by the reader, a large share of a stream of chat messages would be decoded and
    // scanned character by character only to be copied out again.
    struct TreeText {
        int from = 0;
        int to = 0;
        quint64 startTag = 0;
    };
    const QVector<TreeText> &treeTexts() const { return m_treeTexts; }

    // How many of the bytes may go to the reader. When that is fewer than all of them, the
    // byte after the last one admitted can never belong to an acceptable stream, and
    // `reason` says why.
    int admit(const QByteArray &data, const Bounds &bounds, QString &reason);

    // The attributes of a start tag as `isAnswer` and `answerTextElement` are told it, and
    // its name, as written (entities are not decoded: an attribute that holds one matches
    // nothing it is compared with).
    static QHash<QByteArray, QByteArray> startTagAttributes(const QByteArray &tag,
                                                            QByteArray *name);

private:
    // More attributes than any element carries. The XML reader compares every attribute of a
    // start tag with every other one, so a tag's cost grows with the square of its attributes.
    static constexpr int kMaxAttributesPerTag = 1000;
    // The longest top-level start tag looked at for an answer to an own request.
    static constexpr int kMaxCapturedTag = 4096;
    // The shortest text that the tree takes without the reader: shorter ones cost the reader
    // less than they would cost to take out of the data.
    static constexpr int kMinTreeText = 256;

    enum State { Text, Open, StartTag, Quoted, EndTag, Instruction, Bang, Comment, CData, Other };

    // The tag that starts with the '<' at `at`, read as the byte-by-byte path reads it when
    // that changes nothing but the counts, the depth and the state: a start or end tag of
    // ASCII inside a top-level element (not its own start tag, which is kept), with no text
    // taken around the reader, ending in the data, and within every bound up to its '>'.
    // Returns the index of that '>' with the tag taken, or -1 with nothing changed.
    int wholeTag(const uchar *bytes, int at, int size, const Bounds &bounds);

    // The end of the text for the tree that starts at `at` (see treeTexts), or `at` when
    // there is none there: the whole text must be in the data and within the byte bound.
    int treeTextEnd(const uchar *bytes, int at, int size, const Bounds &bounds) const;

    // An end tag's '>': one element fewer open.
    void endTagEnds();

    // Whether a run of bytes that only change the count starts at `c` in this state.
    bool runStartsAt(uchar c) const;

    // UTF-8 as the Unicode standard defines it (no overlong forms, no surrogates, nothing
    // beyond U+10FFFF), without the NUL character, which XML never allows: a stream in
    // UTF-16 or UTF-32, which the reader would otherwise detect and decode, is refused.
    bool acceptUtf8(uchar c);

    // One top-level element (or the stream header) is complete: counting starts again.
    void endUnit();

    // At the end of a start tag inside an answer whose text goes around the reader: the
    // element of that name takes it (only the first one).
    void namedStartTag();

    // The start tag of a top-level element is kept until it ends, for `isAnswer`.
    void capture(uchar c);
    // The same for a run of bytes, at once.
    void captureRun(const uchar *run, int length);

    void follow(uchar c);

    int m_utf8Need = 0;
    uchar m_utf8Low = 0x80;
    uchar m_utf8High = 0xBF;
    State m_state = Text;
    uchar m_quote = 0;
    bool m_emptyTag = false;
    int m_run = 0;
    QByteArray m_bang;
    int m_depth = 0;
    qint64 m_unitBytes = 0;
    int m_unitNodes = 0;
    int m_tagAttributes = 0;
    bool m_capturing = false;
    bool m_answer = false; // the element being read is an answer to an own request
    QByteArray m_tag;
    // The text that goes around the reader: the element's name in this answer, its depth
    // while open (-1 before it, -2 after it or after a character the runs do not take),
    // the name of the start tag being read, and the runs of the last data admitted.
    QByteArray m_aroundName;
    int m_aroundDepth = -1;
    bool m_naming = false;
    QByteArray m_name;
    QVector<QPair<int, int>> m_around;
    // Start tags begun since the stream began; the byte after a start tag's '>' comes next.
    quint64 m_startTags = 0;
    bool m_textStart = false;
    QVector<TreeText> m_treeTexts;
};
