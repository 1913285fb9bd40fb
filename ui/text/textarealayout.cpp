#include "ui/text/textarealayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>
#include <private/qtextengine_p.h>
#include <private/qtextimagehandler_p.h>

#include <algorithm>
#include <vector>

namespace {

// A character that joins the words beside it (its decomposition is a no-break one). None
// below U+00A0 has a decomposition at all, which spares the look-up for most of a Latin text:
// each paragraph is gone through on each key press.
bool noBreakChar(QChar ch) {
    const ushort u = ch.unicode();
    return u >= 0x00A0 && (u == 0x00A0 || ch.decompositionTag() == QChar::NoBreak);
}

// White space the toolkit ends a line at; a no-break space is white space that joins the
// words beside it.
bool noBreakSpaceAt(const QString &text, const QCharAttributes *attributes, int i) {
    return attributes[i].whiteSpace && noBreakChar(text.at(i));
}
bool breakingSpaceAt(const QString &text, const QCharAttributes *attributes, int i) {
    return attributes[i].whiteSpace && !noBreakChar(text.at(i));
}

// A stretch of a paragraph that the toolkit never ends a line in, made of words joined by
// no-break spaces: where its words after the first begin (the positions a line may end at,
// after the spaces), the widths from its start to each of them and to the end of the word
// before it, and its whole width.
struct NoBreakRun {
    int start = 0;
    int end = 0; // before white space a line may end at, or a break
    QFixed width;
    QVector<int> joins;
    QVector<QFixed> widthTo;     // from start to each join, the no-break spaces with it
    QVector<QFixed> wordWidthTo; // from start to the end of the word before each join
    // The images in it: the toolkit weighs a line's end at each of them, which it does
    // nowhere else in the run.
    QVector<int> stops;
};

bool toolkitStopAt(QChar ch) { return ch == QChar::ObjectReplacementCharacter; }

// The index of the first join of the run at or after `position`; joins.size() when none.
int firstJoinFrom(const NoBreakRun &run, int position) {
    return int(std::lower_bound(run.joins.begin(), run.joins.end(), position) - run.joins.begin());
}

// The run that holds `position` (its start at or before it, its end after it), or null: the
// runs come in order and do not overlap.
const NoBreakRun *runAt(const QVector<NoBreakRun> &runs, int position) {
    auto after = std::upper_bound(runs.begin(), runs.end(), position,
                                  [](int at, const NoBreakRun &run) { return at < run.start; });
    if (after == runs.begin()) {
        return nullptr;
    }
    --after;
    return (after->end > position) ? &*after : nullptr;
}

// The widths of a paragraph's text from its start to positions asked in ascending order, in
// one pass over its glyphs: the width between two positions is the engine's width() of that
// stretch (the glyphs of the clusters that start in it, an image's width where it holds one),
// which goes through the items from the paragraph's start again on each call. Only for a
// paragraph whose items all run left to right and hold one image each at most (`usable`); a
// tab is never inside a stretch measured (it ends a run of joined words).
class WidthSweep {
public:
    explicit WidthSweep(QTextEngine *engine) : _engine(engine) {
        const QScriptItemArray &items = engine->layoutData->items;
        for (int i = 0; i < items.size(); ++i) {
            const QScriptItem &si = items.at(i);
            if ((si.analysis.bidiLevel % 2) ||
                (si.analysis.flags == QScriptAnalysis::Object && engine->length(i) != 1)) {
                _usable = false;
                break;
            }
        }
    }

    bool usable() const { return _usable; }

    // The width before `position`, no less than the position asked last.
    QFixed to(int position) {
        while (_entered || enter()) {
            if (position <= _start) {
                break;
            }
            if (_whole) {
                if (_glyph == 0) {
                    _width += _wholeWidth;
                    _glyph = 1;
                }
            } else {
                // The first glyph of the first cluster that starts at the position or after it.
                int c = position - _start;
                int glyph = _glyphs;
                if (c < _length) {
                    glyph = _clusters[c];
                    if (c > 0 && _clusters[c - 1] == glyph) {
                        while (c < _length && _clusters[c] == glyph) {
                            ++c;
                        }
                        glyph = (c < _length) ? _clusters[c] : _glyphs;
                    }
                }
                for (; _glyph < glyph; ++_glyph) {
                    _width += _advances[_glyph] * !_attributes[_glyph].dontPrint;
                }
            }
            if (position < _start + _length) {
                break;
            }
            ++_item;
            _glyph = 0;
            _entered = false;
        }
        return _width;
    }

private:
    // Takes the item `_item` up, shaped; false past the last one.
    bool enter() {
        if (_item >= _engine->layoutData->items.size()) {
            return false;
        }
        if (!_engine->layoutData->items.at(_item).num_glyphs) {
            _engine->shape(_item);
        }
        const QScriptItem &si = _engine->layoutData->items.at(_item);
        _start = si.position;
        _length = _engine->length(_item);
        _whole = (si.analysis.flags == QScriptAnalysis::Object ||
                  si.analysis.flags == QScriptAnalysis::Tab);
        _wholeWidth = si.width;
        _glyphs = si.num_glyphs;
        _clusters = _engine->logClusters(&si);
        const QGlyphLayout glyphs = _engine->shapedGlyphs(&si);
        _advances = glyphs.advances;
        _attributes = glyphs.attributes;
        _entered = true;
        return true;
    }

    QTextEngine *_engine;
    bool _usable = true;
    int _item = 0;  // the item the position asked last stands in
    int _glyph = 0; // the glyphs of it counted
    QFixed _width;  // of all the glyphs counted
    // The item taken up: where it stands, whether it is measured whole (an image), its glyphs.
    bool _entered = false;
    int _start = 0, _length = 0, _glyphs = 0;
    bool _whole = false;
    QFixed _wholeWidth;
    const unsigned short *_clusters = nullptr;
    const QFixed *_advances = nullptr;
    const QGlyphAttributes *_attributes = nullptr;
};

// The paragraph's runs of joined words, in the engine of its layout once beginLayout()
// itemized it: the break analysis and the shaped widths are the ones its lines are made of.
QVector<NoBreakRun> noBreakRuns(QTextEngine *engine) {
    QVector<NoBreakRun> result;
    const QString &text = engine->layoutData->string;
    const int length = text.size();
    bool any = false;
    for (const QChar ch : text) {
        if (noBreakChar(ch)) {
            any = true;
            break;
        }
    }
    if (!any) {
        return result;
    }
    // Shaped before the analysis is read: shaping may move the memory the analysis shares
    // with the glyphs. (The lines shape all of the paragraph in any case.)
    for (int item = 0; item < engine->layoutData->items.size(); ++item) {
        if (!engine->layoutData->items.at(item).num_glyphs) {
            engine->shape(item);
        }
    }
    const QCharAttributes *attributes = engine->attributes();
    if (!attributes) {
        return result;
    }
    const QChar *const chars = text.constData();
    WidthSweep sweep(engine);
    // The joins of the run being gone through and where the no-break spaces before each begin.
    std::vector<int> joins, wordEnds;
    int i = 0;
    while (i < length) {
        while (i < length && breakingSpaceAt(text, attributes, i)) {
            ++i;
        }
        if (i >= length) {
            break;
        }
        NoBreakRun run;
        run.start = i;
        joins.clear();
        wordEnds.clear();
        int j = i + 1;
        if (toolkitStopAt(chars[i])) {
            run.stops.push_back(i);
        }
        // Where the no-break spaces before `j` begin; -1 after a character of a word. White
        // space in the run after its start is all no-break spaces: any other ends the run.
        int spaces = attributes[i].whiteSpace ? i : -1;
        for (; j < length; ++j) {
            const QCharAttributes at = attributes[j];
            if (at.lineBreak || (at.whiteSpace && !noBreakChar(chars[j]))) {
                break;
            }
            if (at.whiteSpace) {
                if (spaces < 0) {
                    spaces = j;
                }
                continue;
            }
            if (toolkitStopAt(chars[j])) {
                run.stops.push_back(j);
            }
            // After no-break spaces: a join when a word stands before them.
            if (spaces > run.start) {
                joins.push_back(j);
                wordEnds.push_back(spaces);
            }
            spaces = -1;
        }
        run.end = j;
        if (!joins.empty()) {
            run.joins = QVector<int>(joins.begin(), joins.end());
            int last = run.end; // no-break spaces after the last word are not its width
            while (last > run.joins.back() && noBreakSpaceAt(text, attributes, last - 1)) {
                --last;
            }
            run.widthTo.reserve(run.joins.size());
            run.wordWidthTo.reserve(run.joins.size());
            if (sweep.usable()) {
                const int count = run.joins.size();
                run.widthTo.resize(count);
                run.wordWidthTo.resize(count);
                QFixed *const widthTo = run.widthTo.data();
                QFixed *const wordWidthTo = run.wordWidthTo.data();
                const QFixed origin = sweep.to(run.start);
                for (int k = 0; k < count; ++k) {
                    wordWidthTo[k] = sweep.to(wordEnds[k]) - origin;
                    widthTo[k] = sweep.to(joins[k]) - origin;
                }
                run.width = sweep.to(last) - origin;
            } else {
                run.width = engine->width(run.start, last - run.start);
                int from = run.start;
                QFixed sum = 0;
                for (int k = 0; k < run.joins.size(); ++k) {
                    sum += engine->width(from, wordEnds.at(k) - from);
                    run.wordWidthTo.push_back(sum);
                    sum += engine->width(wordEnds.at(k), run.joins.at(k) - wordEnds.at(k));
                    run.widthTo.push_back(sum);
                    from = run.joins.at(k);
                }
            }
            result.push_back(run);
        }
        i = j;
    }
    return result;
}

// QStyle's visual alignment without the widgets: left and right trade places in a
// right-to-left paragraph unless the alignment is absolute.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    if (direction == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute)) {
        if (alignment & Qt::AlignLeft) {
            alignment = (alignment & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (alignment & Qt::AlignRight) {
            alignment = (alignment & ~Qt::AlignRight) | Qt::AlignLeft;
        }
    }
    return alignment;
}

// What a line takes of the paragraph's height: its ascent, descent and leading, rounded up,
// as the toolkit's document layout counts it.
qreal lineAdvance(const QTextLine &line) {
    return qCeil(line.ascent() + line.descent() + line.leading());
}

// The height a laid-out paragraph takes, its margins with it: its last line is whole.
qreal paragraphHeight(const QTextBlock &block) {
    const QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const int lines = layout->lineCount();
    if (!lines) {
        return format.topMargin() + format.bottomMargin();
    }
    const QTextLine last = layout->lineAt(lines - 1);
    return last.y() + last.height() + format.bottomMargin();
}

// The line laid out anywhere, as the toolkit cuts a word wider than the line.
void cutAnywhere(QTextLayout *layout, QTextLine &line, qreal width) {
    QTextOption option = layout->textOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    line.setLineWidth(width);
    option.setWrapMode(QTextOption::WordWrap);
    layout->setTextOption(option);
}

// Lays the line out as the toolkit's document layout does: at word boundaries, and where a
// word is wider than the line, anywhere when `anywhere`. True when its first word did not fit
// it (and was cut, when `anywhere`).
bool layoutLineAsToolkit(QTextLayout *layout, QTextLine &line, qreal width, bool anywhere) {
    line.setLineWidth(width);
    if (QFixed::fromReal(line.naturalTextWidth()) <= QFixed::fromReal(width)) {
        return false;
    }
    if (anywhere) {
        cutAnywhere(layout, line, width);
    }
    return true;
}

// Whether the first word of a line starting at `start`, as the toolkit takes it at word
// boundaries, is surely wider than the line: a run of joined words that the toolkit finds no
// place to end a line in, wider than two lines and some before its end, with no image after
// the start (where the toolkit weighs ending the line); `firstWordEnd` is then where the toolkit
// stops weighing the line, past the run. The toolkit's own answer goes through all of the run
// after the start, which for each line of a long pasted text is all the text after it, whatever
// follows the run; where the run comes near the line's width, that answer is still the toolkit's.
bool firstWordSurelyWider(QTextEngine *engine, int start, qreal width,
                          const QVector<NoBreakRun> &runs, int *firstWordEnd) {
    const QString &text = engine->layoutData->string;
    const QCharAttributes *attributes = engine->attributes();
    int first = start;
    while (first < text.size() && breakingSpaceAt(text, attributes, first)) {
        ++first;
    }
    // The toolkit gives the line the height of all it went through, up to where it found it
    // full: past the run, its white space and the first character after them (the next word,
    // or an image), whose stretch the line is given the height of here with all of the run's.
    const NoBreakRun *run = runAt(runs, first);
    if (!run) {
        return false;
    }
    const int from = firstJoinFrom(*run, first);
    if (from >= run->joins.size()) {
        return false;
    }
    // An image after the start takes the toolkit's first word on past it, with the image's
    // own height: the toolkit's answer.
    if (std::lower_bound(run->stops.begin(), run->stops.end(), first) != run->stops.end()) {
        return false;
    }
    // The width of the whole words from the first join from the line's first word on to the
    // run's end: less than the toolkit's first word by what it leaves out, more by at most
    // the rounding of its parts.
    const QFixed margin = QFixed(256);
    if (run->width - run->widthTo.at(from) <= QFixed::fromReal(width) * 2 + margin) {
        return false;
    }
    int weighed = run->end;
    while (weighed < text.size() && breakingSpaceAt(text, attributes, weighed)) {
        ++weighed;
    }
    *firstWordEnd = qMin(weighed + 1, int(text.size()));
    return true;
}

// The glyphs of the shaped text from `start` to `end`; -1 when it is not shaped there yet.
int glyphCount(QTextEngine *engine, int start, int end) {
    int result = 0;
    for (int item = engine->findItem(start); item >= 0 && item < engine->layoutData->items.size();
         ++item) {
        const QScriptItem &si = engine->layoutData->items.at(item);
        const int position = si.position, length = engine->length(item);
        if (position >= end) {
            break;
        }
        if (!si.num_glyphs) {
            return -1;
        }
        const unsigned short *clusters = engine->logClusters(&si);
        const int from = qMax(start, position) - position;
        const int to = qMin(end, position + length) - position;
        result += ((to == length) ? si.num_glyphs : clusters[to]) - clusters[from];
    }
    return result;
}

// Lays the line out at word boundaries with the toolkit's line breaking allowed only at `end`
// and at `next` after it, where the words from the line's start to `end` fit its width and
// those to `next` do not: the toolkit then ends it at `end` as it ends a line of plain words,
// looking no further than `next`, which costs half of laying it out broken anywhere (where
// each glyph is weighed as a line's end). The break analysis is given back as it was. False
// when the toolkit ends the line elsewhere (a rounding of the widths the words were measured
// in).
bool layoutLineAtWords(QTextLayout *layout, QTextLine &line, qreal width, int end, int next) {
    QTextEngine *engine = layout->engine();
    if (layout->textOption().wrapMode() != QTextOption::WordWrap || next <= end ||
        next >= engine->layoutData->string.size()) {
        return false;
    }
    // The toolkit's analysis of the paragraph, which it reads as the line is laid out; kept by
    // the engine until the paragraph is itemized again.
    auto *attributes = const_cast<QCharAttributes *>(engine->attributes());
    if (!attributes) {
        return false;
    }
    const int start = line.textStart();
    for (int i = start + 1; i <= next; ++i) {
        if (attributes[i].lineBreak) {
            return false; // the toolkit may end the line there already
        }
    }
    attributes[end].lineBreak = true;
    attributes[next].lineBreak = true;
    line.setLineWidth(width);
    // Asked again: the analysis shares its memory with the glyphs, which shaping while the
    // line is laid out may have moved.
    attributes = const_cast<QCharAttributes *>(engine->attributes());
    if (attributes) {
        attributes[end].lineBreak = false;
        attributes[next].lineBreak = false;
    }
    return line.textStart() + line.textLength() == end;
}

// Lays the line out to end exactly at `end`, a grapheme boundary after its start that fits
// its width: broken anywhere, the line takes as many glyph clusters as that needs. False when
// the toolkit cannot end it there (the line is then as it came out last).
bool layoutLineTo(QTextLayout *layout, QTextLine &line, qreal width, int end) {
    QTextOption option = layout->textOption();
    const QTextOption::WrapMode mode = option.wrapMode();
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    const int start = line.textStart();
    const auto endFor = [&](int clusters) {
        line.setNumColumns(clusters, width);
        return line.textStart() + line.textLength();
    };
    // A cluster holds one character or more: as many clusters as characters reach the end
    // or pass it, and the fewest that reach it are found by halving. The glyphs the shaped
    // text has from the start to the end are tried first: they reach it but where a cluster
    // is cut, which saves the halving on each line that holds a ligature.
    const int glyphs = glyphCount(layout->engine(), start, end);
    if (glyphs > 0 && glyphs < end - start && endFor(glyphs) == end) {
        option.setWrapMode(mode);
        layout->setTextOption(option);
        return true;
    }
    int low = 1, high = end - start;
    bool reached = false;
    if (endFor(high) == end) {
        reached = true;
    } else {
        int best = 0;
        while (low <= high) {
            const int middle = low + (high - low) / 2;
            const int at = endFor(middle);
            if (at == end) {
                reached = true;
                break;
            }
            if (at < end) {
                best = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        if (!reached && best > 0) {
            endFor(best);
        }
    }
    option.setWrapMode(mode);
    layout->setTextOption(option);
    return reached;
}

// The root frame's content box: where its paragraphs stand within the page.
struct Frame {
    qreal pageWidth = -1;
    qreal left = 0, top = 0, right = 0, bottom = 0; // margin, border and padding
    qreal width = -1;                               // of the lines; negative: unbounded
};

Frame rootFrame(const QTextDocument *doc) {
    const QTextFrameFormat format = doc->rootFrame()->frameFormat();
    const qreal edge = format.border() + format.padding();
    Frame result;
    result.pageWidth = doc->pageSize().width();
    result.left = format.leftMargin() + edge;
    result.right = format.rightMargin() + edge;
    result.top = format.topMargin() + edge;
    result.bottom = format.bottomMargin() + edge;
    if (result.pageWidth >= 0) {
        result.width = qMax<qreal>(0, result.pageWidth - result.left - result.right);
    }
    return result;
}

// Ends the line where the paragraph's joined words want it to end, when the toolkit's own
// choice, already made, cuts a word (or lets it overflow) where a line could end at a
// no-break space (`overflowed`: the line's first word did not fit it), or leaves the first
// words of a run wider than a line to the next line. A line not laid out yet (`laidOut`
// false) is one whose first word is known to be too wide where words may be cut: it is laid
// out here, cut as the toolkit cuts it where no join ends it.
void endAtJoinedRuns(QTextLayout *layout, QTextLine &line, qreal width, bool overflowed,
                     bool anywhere, const QVector<NoBreakRun> &runs, bool laidOut = true) {
    QTextEngine *engine = layout->engine();
    const int start = line.textStart();
    const int end = laidOut ? start + line.textLength() : -1;
    const QFixed fixedWidth = QFixed::fromReal(width);
    // The run the line's first word stands in when it did not fit the line (after the white
    // space a paragraph may start with); else the run that follows the line, when it is wider
    // than a whole line: the line takes its first words.
    int first = start;
    if (overflowed) {
        const QString &text = engine->layoutData->string;
        const QCharAttributes *attributes = engine->attributes();
        while (first < text.size() && breakingSpaceAt(text, attributes, first)) {
            ++first;
        }
    }
    const NoBreakRun *run = runAt(runs, overflowed ? first : end);
    if (!run || (!overflowed && (run->start != end || run->width <= fixedWidth))) {
        if (!laidOut) {
            cutAnywhere(layout, line, width);
        }
        return;
    }
    // The width from the line's start to the run's start (negative inside the run). A line
    // inside a run starts at one of its joins but for the first after a cut word, and the
    // width to a join is known; measuring it again would take each line of a long run
    // through all of the run before it.
    const int fromJoin = firstJoinFrom(*run, start + 1); // the first join after the start
    QFixed before;
    if (start <= run->start) {
        before = engine->width(start, run->start - start);
    } else if (fromJoin > 0 && run->joins.at(fromJoin - 1) == start) {
        before = -run->widthTo.at(fromJoin - 1);
    } else if (fromJoin > 0) {
        // Inside a word (a line after a cut one): from the join the word starts at.
        const int join = run->joins.at(fromJoin - 1);
        before = -(run->widthTo.at(fromJoin - 1) + engine->width(join, start - join));
    } else {
        before = -engine->width(run->start, start - run->start);
    }
    // The line ends after the last word of the run that fits it; the no-break spaces after
    // that word stand past the line's end as plain spaces do, and aligning the line leaves
    // them out.
    int target = -1;
    QFixed targetWidth = fixedWidth;
    for (int k = fromJoin; k < run->joins.size(); ++k) {
        if (before + run->wordWidthTo.at(k) > fixedWidth) {
            break;
        }
        target = run->joins.at(k);
        targetWidth = qMax(fixedWidth, before + run->widthTo.at(k));
    }
    if (target < 0 && overflowed && !anywhere && fromJoin < run->joins.size()) {
        // A word wider than the line that is never cut stands alone on its line.
        target = run->joins.at(fromJoin);
        targetWidth = before + run->widthTo.at(fromJoin);
    }
    if (target < 0 && !laidOut) {
        cutAnywhere(layout, line, width);
    }
    // A line the toolkit cut at the join itself is the one ended there: the same glyphs in the
    // same width.
    if (target < 0 || target == end) {
        return;
    }
    // Where the line has not been laid out yet, the toolkit ends it at the join as it ends a
    // line of plain words when it may end it only there and at the join after it.
    const int targetJoin = firstJoinFrom(*run, target);
    const int next = (targetJoin + 1 < run->joins.size()) ? run->joins.at(targetJoin + 1) : -1;
    if (!laidOut && next > target &&
        layoutLineAtWords(layout, line, targetWidth.toReal(), target, next)) {
        return;
    }
    if (!layoutLineTo(layout, line, targetWidth.toReal(), target)) {
        layoutLineAsToolkit(layout, line, width, anywhere);
    }
}

// Gives the line the ascent, descent and leading the toolkit gives a line whose first word it
// took whole up to `end` (and cut after): the greatest of every stretch of the paragraph in
// one face and size (a fallback face for characters the font lacks is one of them) from the
// line's start to there, as the toolkit keeps them from laying the line out at word
// boundaries first. A line laid out only where it ends has those of its own stretches.
void keepFirstWordMetrics(QTextEngine *engine, const QTextLine &line, int end) {
    QScriptLine &metrics = engine->lines[line.lineNumber()];
    const int last = engine->findItem(end - 1);
    for (int item = engine->findItem(line.textStart()); item >= 0 && item <= last; ++item) {
        if (!engine->layoutData->items.at(item).num_glyphs) {
            engine->shape(item);
        }
        const QScriptItem &stretch = engine->layoutData->items.at(item);
        metrics.leading = qMax(metrics.leading + metrics.ascent, stretch.leading + stretch.ascent) -
                          qMax(metrics.ascent, stretch.ascent);
        if (stretch.analysis.flags != QScriptAnalysis::Object) {
            metrics.ascent = qMax(metrics.ascent, stretch.ascent);
            metrics.descent = qMax(metrics.descent, stretch.descent);
        }
    }
}

// Lays the paragraph's lines out in its own coordinates; the paragraph is placed after.
void layoutBlock(const QTextBlock &block, const Frame &box) {
    const QTextDocument *doc = block.document();
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();

    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        alignment = format.alignment();
    }
    option.setAlignment(visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || box.width < 0) {
        option.setWrapMode(QTextOption::ManualWrap);
    }
    const QTextOption::WrapMode mode = option.wrapMode();
    // Word boundaries first, a word cut only where it is wider than its line.
    const bool anywhere = (mode == QTextOption::WrapAtWordBoundaryOrAnywhere);
    const bool joins = anywhere || (mode == QTextOption::WordWrap);
    if (anywhere) {
        option.setWrapMode(QTextOption::WordWrap);
    }
    layout->setTextOption(option);
    layout->setCursorMoveStyle(doc->defaultCursorMoveStyle());

    const qreal indent = format.indent() * doc->indentWidth();
    const qreal left = format.leftMargin() + (direction == Qt::RightToLeft ? 0 : indent);
    const qreal right = format.rightMargin() + (direction == Qt::RightToLeft ? indent : 0);
    const qreal width = qMax<qreal>(0, box.width - left - right);

    layout->beginLayout();
    const QVector<NoBreakRun> runs = joins ? noBreakRuns(layout->engine()) : QVector<NoBreakRun>();
    qreal y = format.topMargin();
    bool firstLine = true;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        qreal x = left, lineWidth = width;
        if (firstLine) {
            const qreal textIndent = format.textIndent();
            if (direction != Qt::RightToLeft) {
                x += textIndent;
            }
            lineWidth = qMax<qreal>(0, lineWidth - textIndent);
            firstLine = false;
        }
        int firstWordEnd = -1;
        if (anywhere && !runs.isEmpty() &&
            firstWordSurelyWider(layout->engine(), line.textStart(), lineWidth, runs,
                                 &firstWordEnd)) {
            // Where the toolkit would cut the first word, found too wide, the line ends at a
            // join instead when one fits it: laid out once, there.
            endAtJoinedRuns(layout, line, lineWidth, true, anywhere, runs, false);
            keepFirstWordMetrics(layout->engine(), line, firstWordEnd);
        } else {
            const bool overflowed = layoutLineAsToolkit(layout, line, lineWidth, anywhere);
            if (!runs.isEmpty()) {
                endAtJoinedRuns(layout, line, lineWidth, overflowed, anywhere, runs);
            }
        }
        line.setPosition(QPointF(x, y));
        y += lineAdvance(line);
    }
    layout->endLayout();
}

} // namespace

TextAreaLayout::TextAreaLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document) {
    registerHandler(QTextFormat::ImageObject, new QTextImageHandler(this));
}

TextAreaLayout *TextAreaLayout::install(QTextDocument *document) {
    auto *result = new TextAreaLayout(document);
    if (QAbstractTextDocumentLayout *previous = document->documentLayout()) {
        bool ok = false;
        const int width = previous->property("cursorWidth").toInt(&ok);
        if (ok) {
            result->_cursorWidth = width;
        }
    }
    document->setDocumentLayout(result);
    return result;
}

void TextAreaLayout::setCursorWidth(int width) {
    _cursorWidth = width;
    emit update();
}

void TextAreaLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    Q_UNUSED(charsRemoved);
    QTextDocument *doc = document();
    const Frame box = rootFrame(doc);
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(from, from + charsAdded - 1));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        layoutBlock(block, box);
        if (block == last) {
            break;
        }
    }
    placeBlocks();
    emit update();
}

void TextAreaLayout::resizeInlineObject(QTextInlineObject item, int position,
                                        const QTextFormat &format) {
    QAbstractTextDocumentLayout::resizeInlineObject(item, position, format);
    // An image in the middle of the line stands around half the font's x-height.
    const QTextCharFormat character = format.toCharFormat();
    if (character.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const qreal height = item.ascent() + item.descent();
        const qreal halfX = QFontMetrics(character.font()).xHeight() / 2.;
        item.setAscent((height + halfX) / 2.);
        item.setDescent((height - halfX) / 2.);
    }
}

void TextAreaLayout::placeBlocks() {
    const Frame box = rootFrame(document());
    qreal y = 0;
    qreal widest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        if (!layout->lineCount()) {
            layoutBlock(block, box);
        }
        // In the root frame's content box, as the toolkit's layout places them.
        layout->setPosition(QPointF(0, y));
        y += paragraphHeight(block);
        // Only a document of no page width is as wide as its widest line.
        if (box.pageWidth >= 0) continue;
        for (int i = 0, count = layout->lineCount(); i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            widest = qMax(widest, line.x() + line.naturalTextWidth());
        }
    }
    const qreal width = (box.pageWidth >= 0) ? box.pageWidth : (box.left + widest + box.right);
    _origin = QPointF(box.left, box.top);
    const QSizeF size(width, box.top + y + box.bottom);
    if (size != _size) {
        _size = size;
        emit documentSizeChanged(size);
    }
}

void TextAreaLayout::draw(QPainter *painter, const PaintContext &context) {
    const QRectF &clip = context.clip;
    const QPen pen = painter->pen();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF rect = blockBoundingRect(block);
        if (!block.isVisible() ||
            (clip.isValid() && (rect.bottom() < clip.y() || rect.top() > clip.bottom()))) {
            continue;
        }
        const int position = block.position(), length = block.length();
        QVector<QTextLayout::FormatRange> selections;
        for (const Selection &range : context.selections) {
            const int from = range.cursor.selectionStart() - position;
            const int till = range.cursor.selectionEnd() - position;
            if (from < length && till > 0 && till > from) {
                QTextLayout::FormatRange one;
                one.start = from;
                one.length = till - from;
                one.format = range.format;
                selections.append(one);
            } else if (!range.cursor.hasSelection() &&
                       range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                       block.contains(range.cursor.position())) {
                // A full-width selection marks the line of its cursor.
                const QTextLine line =
                    layout->lineForTextPosition(range.cursor.position() - position);
                QTextLayout::FormatRange one;
                one.start = line.textStart();
                one.length = line.textLength();
                if (one.start + one.length == length - 1) {
                    ++one.length; // the paragraph's end with it
                }
                one.format = range.format;
                selections.append(one);
            }
        }
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, _origin, selections, clip);
        int cursor = context.cursorPosition;
        const bool preedit = (cursor < -1) && !layout->preeditAreaText().isEmpty();
        if (preedit || (cursor >= position && cursor < position + length)) {
            cursor = preedit ? (layout->preeditAreaPosition() - (cursor + 2)) : (cursor - position);
            layout->drawCursor(painter, _origin, cursor, _cursorWidth);
        }
    }
    painter->setPen(pen);
}

int TextAreaLayout::hitTest(const QPointF &given, Qt::HitTestAccuracy accuracy) const {
    const QTextDocument *doc = document();
    // In 26.6 fixed point, cut towards zero as the toolkit's layout takes it.
    const QPointF point(QFixed::fromReal(given.x()).toReal(), QFixed::fromReal(given.y()).toReal());
    int position = -1;
    bool exact = false;
    const QTextLayout *hit = nullptr;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QPointF at = layout->position() + _origin;
        const QRectF rect = layout->boundingRect().translated(at);
        if (point.y() < rect.top()) {
            // Above this paragraph (and below the one before): its start.
            position = block.position();
            break;
        }
        if (point.y() > rect.bottom()) {
            position = block.position() + block.length();
            continue;
        }
        hit = layout;
        const QPointF inside = point - at;
        int offset = 0;
        for (int i = 0, count = layout->lineCount(); i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.naturalTextRect();
            if (lineRect.top() > inside.y()) {
                offset = qMin(offset, line.textStart());
            } else if (lineRect.bottom() <= inside.y()) {
                offset = qMax(offset, line.textStart() + line.textLength());
            } else {
                exact = (lineRect.left() <= inside.x() && lineRect.right() >= inside.x());
                offset = line.xToCursor(inside.x(), accuracy == Qt::ExactHit
                                                        ? QTextLine::CursorOnCharacter
                                                        : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position = block.position() + offset;
        break;
    }
    if (accuracy == Qt::ExactHit && !exact) {
        return -1;
    }
    int lastPosition = doc->rootFrame()->lastPosition();
    if (hit && !hit->preeditAreaText().isEmpty()) {
        lastPosition += hit->preeditAreaText().size();
    }
    return qBound(0, position, lastPosition);
}

int TextAreaLayout::pageCount() const { return 1; }

QSizeF TextAreaLayout::documentSize() const { return _size; }

QRectF TextAreaLayout::frameBoundingRect(QTextFrame *frame) const {
    if (frame != document()->rootFrame()) {
        return QRectF();
    }
    return QRectF(QPointF(), _size);
}

QRectF TextAreaLayout::blockBoundingRect(const QTextBlock &block) const {
    if (!block.isValid() || !block.isVisible()) {
        return QRectF();
    }
    const QTextLayout *layout = block.layout();
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position() + _origin);
    return rect;
}
