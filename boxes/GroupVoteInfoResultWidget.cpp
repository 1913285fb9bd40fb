/*
 * Builds and paints the scrolled member view of a poll or review and the frame around it. An inner
 * view takes the answers once, in its constructor, into members keyed by name plus ordered name
 * lists. After that the width drives the geometry: the frame's layout asks the inner view for its
 * height at the scroll area's width and resizes it, and the inner view's resize handler refreshes
 * the columns and measured heights. Painting and mouse hits only read those stored values, so they
 * match the widget only after a layout for its current width.
 */
#include "boxes/GroupVoteInfoResultWidget.h"

#include "app/AppResources.h"
#include "app/DefaultAvatars.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolTip>

#include <climits>
#include <cmath>

namespace {

constexpr int kSubjectMaxLength = 1000;

// Height of the text when word-wrapped into the width. The rectangle leaves the height open, and a
// width of zero or less, which the callers' subtractions can give in a narrow view, is measured as
// 1.
int wrapped(const style::Font &font, const QString &text, int width) {
    return font->metrics.boundingRect(QRect(0, 0, qMax(width, 1), INT_MAX), Qt::TextWordWrap, text)
        .height();
}

QString colonName(const QString &display) { return display + QStringLiteral(": "); }

} // namespace

// Longer subjects get smaller type, and each limit already belongs to the smaller size: a length
// of 79 gives 18, 80 gives 16, 400 gives 14, and 800 or more gives 12.
int fontSizeOfSubjectLength(int length) {
    if (length < 80) return 18;
    if (length < 400) return 16;
    if (length < 800) return 14;
    return 12;
}

// ---- shared content ----

TaskResultInner::TaskResultInner(QWidget *parent, const QString &groupName, Sizes sizes)
    : TWidget(parent), _sizes(sizes), _group(groupName) {}

// The members are allocated in takeAnswer and belong to this view; the answer entries it was built
// from are not touched.
TaskResultInner::~TaskResultInner() { qDeleteAll(_members); }

// Records one answer under its member's name. A name that does not resolve to a user is dropped
// entirely, so it gets neither a cell nor a feedback block. A name that comes twice keeps a single
// Member and a single cell.
void TaskResultInner::takeAnswer(const QString &name, const QString &feedback) {
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::User *user = peers ? peers->user(name) : nullptr;
    if (!user) return;
    // A reference to the map slot: a new name gets a null slot here, and the next line fills it in
    // place. Keep the two together, since other code reads a null value as "no such member".
    Member *&member = _members[name];
    if (!member) member = new Member;
    member->name = name;
    member->display =
        user->isSelf() ? QString(lang(lng_from_you)) : peers->groupMemberSimpleNick(_group, name);
    if (!_names.contains(name)) _names.append(name);
    // Feedback that fails the check leaves an earlier text of the same member in place. A later
    // valid one replaces the text and moves the name to the end, so each name is listed once and
    // its block is measured and drawn once.
    if (validString(feedback)) {
        _feedback.insert(name, feedback);
        _feedbackNames.removeAll(name);
        _feedbackNames.append(name);
    }
}

// Sorts the grid names once all answers are in, so it must be called after the last takeAnswer.
// The feedback names are not sorted and keep the order of the answers.
void TaskResultInner::finishMembers() {
    if (Xmpp::Peers *peers = Xmpp::peerData()) _names = peers->sortUsersByNameList(_names);
}

// Whole cells that fit into the width, at least one. With a cell width of 100, a width of 250
// gives 2 columns, and a width of 60 is raised to 100 and gives 1.
int TaskResultInner::columnsFor(int width) const {
    return qMax(1, int(std::floor(qMax<double>(width, _sizes.cellWidth) / _sizes.cellWidth)));
}

int TaskResultInner::gridBottom() const {
    // Rounds up so that a partly filled last row counts: 7 names in 3 columns give (7 + 2) / 3 = 3
    // rows, and no names give 0. It uses the stored _columns, which therefore has to be current
    // before this is called.
    const int rows = (_names.size() + _columns - 1) / _columns;
    return int(rows * _sizes.cellHeight);
}

int TaskResultInner::wrappedHeight(const QString &text, int width) const {
    return wrapped(st::mediaFont, text, width);
}

// Paints the cells of those rows the clip touches, starting from the view's top edge. The two
// views differ only in where the photo starts inside the cell and in the gap between photo and
// name, which they pass in.
void TaskResultInner::paintGrid(Painter &p, const QRect &clip, double avatarTop, double nameGap) {
    const int cellH = int(_sizes.cellHeight), cellW = int(_sizes.cellWidth);
    const int count = _names.size();
    // Turns the clip into a range of whole rows. With cells 100 high and 3 columns, a clip from
    // 150 to 320 covers rows 1 to 3, so the indexes run from 3 up to but not including 12. Both
    // ends are capped at the number of names, which leaves the loop empty when the clip lies below
    // the grid.
    const int first = qMin(clip.top() / cellH * _columns, count);
    const int end = qMin((clip.bottom() / cellH + 1) * _columns, count);
    const int photo = int(st::dlgPhotoSize);
    Xmpp::Peers *peers = Xmpp::peerData();
    p.setFont(st::mediaFont);
    for (int i = first; i < end; ++i) {
        const int x = (i % _columns) * cellW, y = (i / _columns) * cellH;
        const Member *member = _members.value(_names.at(i));
        if (!member) continue;
        ++_paintedCells;
        const int top = int(y + avatarTop);
        Xmpp::User *user = peers ? peers->user(member->name) : nullptr;
        Xmpp::PeerImage *image = user ? user->photo() : nullptr;
        const int left = x + (cellW - photo) / 2;
        if (image && !image->isNull() && image->loaded()) {
            p.drawPixmap(left, top, image->pixCircled(photo, photo));
        } else {
            // A photo is requested only when its cell is painted, so members outside the clip
            // cause no load. Until it is loaded the default picture takes its place.
            if (image && !image->isNull()) image->load();
            ImagePtr fallback = userDefAvatar(0);
            if (fallback.operator->()) p.drawPixmap(left, top, fallback->pixCircled(photo, photo));
        }
        const int nameLeft = int(x + _sizes.leftSkip), nameWidth = int(cellW - 2 * _sizes.leftSkip);
        p.setPen(Qt::black);
        p.drawText(QRect(nameLeft, int(top + photo + nameGap), nameWidth, st::mediaFont->height),
                   Qt::AlignHCenter | Qt::AlignTop,
                   st::mediaFont->elided(member->display, nameWidth));
    }
}

// Draws "name: " right-aligned in a column one cell wide, so that the colon ends next to the text
// the caller puts to its right. It leaves the painter on st::mediaFont, so a caller that wants
// another font must set it after this call.
void TaskResultInner::paintNameColon(Painter &p, const Member &member, int x, int y) {
    const int width = int(_sizes.cellWidth - 2 * _sizes.leftSkip);
    p.setFont(st::mediaFont);
    p.drawText(QRect(int(x + _sizes.leftSkip), y, width, st::mediaFont->height),
               Qt::AlignRight | Qt::AlignVCenter,
               st::mediaFont->elided(colonName(member.display), width));
}

// Finds the grid cell under the pointer and shows the full display name of its member, as the cell
// itself may show a shortened one.
void TaskResultInner::mouseMoveEvent(QMouseEvent *e) {
    const QPoint pos = e->pos();
    const int cellW = int(_sizes.cellWidth), cellH = int(_sizes.cellHeight);
    const int row = pos.y() / cellH, column = pos.x() / cellW;
    const int index = row * _columns + column;
    const int dx = pos.x() - column * cellW, dy = pos.y() - row * cellH;
    // A band along the cell's edges does not count as a hit, so the tooltip goes away between
    // neighbouring cells.
    const bool margin = dy < _sizes.topSkip || dy > cellH - _sizes.topSkip ||
                        dx < _sizes.leftSkip || dx > cellW - _sizes.leftSkip;
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::User *user =
        (column < _columns && index >= 0 && index < _names.size() && !margin && peers)
            ? peers->user(_names.at(index))
            : nullptr;
    if (!user) {
        QToolTip::hideText();
        // The stored tooltip is cleared as well, otherwise Qt would show the last member's name
        // again when the pointer rests on an empty place.
        setToolTip(QString());
        return;
    }
    // Display names are chosen by other members: shown as the characters they typed.
    const QString tip = QStringLiteral("<p>%1</p>").arg(user->displayName().toHtmlEscaped());
    setToolTip(tip);
    QToolTip::showText(e->globalPos(), tip, this);
}

// With tracking on, moves arrive without a pressed button, which the tooltips depend on. It is
// switched off again when the pointer leaves.
void TaskResultInner::enterEvent(QEvent *) { setMouseTracking(true); }

void TaskResultInner::leaveEvent(QEvent *) {
    setMouseTracking(false);
    QToolTip::hideText();
}

// ---- the poll's content ----

namespace {

// The poll's measures in the form the shared code reads. The base class takes its cell and label
// sizes from _sizes alone, so a new field in Sizes has to be filled here and in reviewSizes, or it
// stays 0.
TaskResultInner::Sizes voteSizes() {
    TaskResultInner::Sizes sizes;
    sizes.cellWidth = st::voteStyleVoteInfoResultUserWidth;
    sizes.cellHeight = st::voteStyleVoteInfoResultUserHeight;
    sizes.leftSkip = st::voteStyleVoteInfoResultLeftSkip;
    sizes.topSkip = st::voteStyleVoteInfoResultTopSkip;
    sizes.skip = st::voteStyleSkip;
    sizes.labelLeft = st::voteStyleVoteInfoResultFeedbackLabelLeft;
    sizes.labelWidth = st::voteStyleVoteInfoResultFeedbackLabelWidth;
    sizes.labelHeight = st::voteStyleVoteInfoResultFeedbackLabelHeight;
    return sizes;
}

TaskResultInner::Sizes reviewSizes() {
    TaskResultInner::Sizes sizes;
    sizes.cellWidth = st::reviewStyleReviewInfoResultUserWidth;
    sizes.cellHeight = st::reviewStyleReviewInfoResultUserHeight;
    sizes.leftSkip = st::reviewStyleReviewInfoResultLeftSkip;
    sizes.topSkip = st::reviewStyleReviewInfoResultTopSkip;
    sizes.skip = st::reviewStyleSkip;
    sizes.labelLeft = st::reviewStyleReviewInfoResultFeedbackLabelLeft;
    sizes.labelWidth = st::reviewStyleReviewInfoResultFeedbackLabelWidth;
    sizes.labelHeight = st::reviewStyleReviewInfoResultFeedbackLabelHeight;
    return sizes;
}

} // namespace

VoteInfoResultInner::VoteInfoResultInner(QWidget *parent, const QString &groupName,
                                         const QList<GroupVoteInfo::UserMucVoteResult *> &results)
    : TaskResultInner(parent, groupName, voteSizes()) {
    for (const GroupVoteInfo::UserMucVoteResult *result : results) {
        if (result) takeAnswer(result->voter, result->feedback);
    }
    // The order matters: the names must be complete before they are sorted, and the feedback
    // measured before countHeight adds it up.
    finishMembers();
    measureFeedback(width() - int(_sizes.skip / 2 + _sizes.cellWidth) + int(_sizes.cellWidth));
    const int h = countHeight(width());
    if (h != height()) resize(width(), h);
}

// Stores each feedback block's height: the wrapped text plus one top skip for the space above it.
// For example, a text 40 high with a skip of 10 gives 50. countHeight and paintEvent both step by
// this value, so it has to be refreshed whenever the text width changes.
void VoteInfoResultInner::measureFeedback(int textWidth) {
    for (const QString &name : std::as_const(_feedbackNames)) {
        Member *member = _members.value(name);
        if (!member) continue;
        const QString text = _feedback.value(name);
        member->feedbackHeight =
            validString(text) ? wrappedHeight(text, textWidth) + int(_sizes.topSkip) : 0;
    }
}

// Adds the grid, the feedback heading and the feedback blocks; without feedback the heading takes
// no room. The columns are worked out for the given width, but the block heights are those of the
// last measureFeedback, so the result for a new width is settled only by resizeEvent.
int VoteInfoResultInner::countHeight(int width) {
    const int cells = columnsFor(width);
    const int rows = (_names.size() + cells - 1) / cells;
    int height = int(rows * _sizes.cellHeight);
    if (!_feedbackNames.isEmpty()) {
        height += int(_sizes.labelHeight);
        for (const QString &name : std::as_const(_feedbackNames)) {
            if (const Member *member = _members.value(name)) height += member->feedbackHeight;
        }
    }
    return height;
}

// Brings columns and feedback heights in line with the new width, then corrects the height. The
// nested resize keeps the width, so the second pass arrives at the same height and the recursion
// ends.
void VoteInfoResultInner::resizeEvent(QResizeEvent *) {
    _columns = qMax(1, int(width() / _sizes.cellWidth));
    measureFeedback(width() - int(_sizes.leftSkip + _sizes.cellWidth));
    const int h = countHeight(width());
    if (h != height()) resize(width(), h);
}

void VoteInfoResultInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect clip = e->rect();
    _paintedCells = 0;
    const double photo = st::dlgPhotoSize;
    paintGrid(p, clip, (_sizes.cellWidth - 2 * _sizes.skip - photo) / 2, _sizes.skip / 5);
    // The grid's end is where the feedback heading starts. When nobody left feedback, countHeight
    // gives the heading no room, so it and its line fall below the widget's bottom edge and are
    // clipped.
    const int top = gridBottom();
    p.setFont(st::voteListSubjectFont);
    p.setPen(Qt::black);
    p.drawText(QRect(int(_sizes.labelLeft), int(top + _sizes.skip / 2), int(_sizes.labelWidth),
                     st::voteListSubjectFont->height),
               Qt::AlignLeft | Qt::AlignVCenter,
               st::voteListSubjectFont->elided(lang(lng_group_vote_feedback_detail_title),
                                               int(_sizes.labelWidth)));
    const int line = int(top + _sizes.labelHeight);
    p.setPen(st::shadowColor->pen);
    p.drawLine(int(_sizes.skip / 2), line, int(width() - _sizes.skip), line);
    // The feedback lies below this line, so a clip that ends at or above it needs nothing more.
    if (line >= clip.bottom()) return;
    p.setPen(st::mediaInColor->pen);
    int y = line;
    for (const QString &name : std::as_const(_feedbackNames)) {
        const Member *member = _members.value(name);
        if (!member) continue;
        // This call also selects st::mediaFont in place of the heading's font. The feedback text
        // drawn next needs it, because wrappedHeight measured the text in that font.
        paintNameColon(p, *member, 0, int(y + _sizes.topSkip));
        const int left = int(_sizes.leftSkip + _sizes.cellWidth);
        p.drawText(QRect(left, int(y + _sizes.topSkip), width() - left, member->feedbackHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _feedback.value(name));
        // Steps exactly as countHeight adds: with the line at 240 and blocks of 30 and 50, the
        // blocks start at 240 and 270 and the content ends at 320.
        y += member->feedbackHeight;
    }
}

// ---- the review's content ----

GroupReviewInfoResultInner::GroupReviewInfoResultInner(
    QWidget *parent, const QString &groupName,
    const QList<GroupReviewInfo::UserMucReviewResult *> &results,
    const QList<GroupReviewInfo::ScoreItem> &scoreItems)
    : TaskResultInner(parent, groupName, reviewSizes()) {
    for (const GroupReviewInfo::UserMucReviewResult *result : results) {
        if (!result) continue;
        Xmpp::Peers *peers = Xmpp::peerData();
        // Repeats the check of takeAnswer, which does not report that it dropped a name. Without
        // it the scores of an unknown reviewer would be stored and would add a block to the height
        // that paintEvent skips.
        if (!peers || !peers->user(result->reviewer)) continue;
        takeAnswer(result->reviewer, result->feedback);
        // An answer without scores gets a grid cell but no score block.
        if (!result->scoreItemList.isEmpty()) {
            QStringList scores;
            for (const GroupReviewInfo::ScoreItem &item : result->scoreItemList)
                scores.append(item.currentScore);
            _scores.insert(result->reviewer, scores);
            _scoredNames.append(result->reviewer);
        }
    }
    finishMembers();
    for (const GroupReviewInfo::ScoreItem &item : scoreItems) _indexNames.append(item.name);
}

// Places the sections from top to bottom, each from the end of the one before: grid, scores,
// feedback. Besides returning the height it stores the positions that paintEvent reads, so it has
// to run for the current width before a paint. _columns is set first because gridBottom divides by
// it.
int GroupReviewInfoResultInner::tCountHeight(int width) {
    const double W = _sizes.cellWidth, L = _sizes.leftSkip, T = _sizes.topSkip;
    const int w = qMax(width, int(W));
    _columns = columnsFor(w);
    _gridBottom = gridBottom();
    // Without indexes the score section shrinks to nothing and the next section starts from the
    // grid's end.
    if (_indexNames.isEmpty()) {
        _scoreBlockHeight = 0;
        _scoreTitleTop = _scoresBottom = _gridBottom;
    } else {
        _scoreTitleTop = int(_gridBottom + L);
        _scoresBottom = int(_scoreTitleTop + st::reviewStyleReviewInfoResultScoreLabelHeight);
        const int nameWidth = int(w - (2 * L + W) - st::reviewStyleReviewInfoResultScoreWidth);
        double block = st::reviewStyleReviewInfoResultScoreSkip;
        for (const QString &index : std::as_const(_indexNames))
            block += wrappedHeight(index, nameWidth) + st::reviewStyleReviewInfoResultScoreItemSkip;
        _scoreBlockHeight = int(block);
        // One height serves all blocks, because each reviewer's block lists the same indexes. With
        // a skip of 10, index names 20 and 40 high and an item skip of 5, a block is 10 + 25 + 45
        // = 80, and three scored reviewers take 240.
        _scoresBottom += _scoreBlockHeight * _scoredNames.size();
    }
    if (_feedbackNames.isEmpty()) {
        _feedbackTitleTop = _total = _scoresBottom;
        return _total;
    }
    _feedbackTitleTop = int(_scoresBottom + L);
    _total = int(_feedbackTitleTop + _sizes.labelHeight);
    for (const QString &name : std::as_const(_feedbackNames)) {
        Member *member = _members.value(name);
        if (!member) continue;
        const QString text = _feedback.value(name);
        member->feedbackHeight =
            validString(text) ? wrappedHeight(text, int(w - (2 * L + W))) + int(T) : 0;
        // The stored height already holds one top skip and the total adds another, so a text 40
        // high with a skip of 10 adds 60.
        _total += int(member->feedbackHeight + T);
    }
    return _total;
}

// Lays out again for the new width. The height depends on the width alone, so the nested resize
// finds nothing left to change.
void GroupReviewInfoResultInner::resizeEvent(QResizeEvent *) {
    const int h = tCountHeight(width());
    if (h != height()) resize(width(), h);
}

void GroupReviewInfoResultInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect clip = e->rect();
    _paintedCells = 0;
    const double L = _sizes.leftSkip, W = _sizes.cellWidth, T = _sizes.topSkip;
    const double photo = st::dlgPhotoSize;
    paintGrid(p, clip, (_sizes.cellHeight - 2 * _sizes.skip - photo) / 2, 2);
    const int right = int(width() - 2 * L);
    // The section is painted only when it has both reviewers with scores and indexes to set them
    // against, and when the clip meets the span from its heading to its end.
    if (!_scoredNames.isEmpty() && !_indexNames.isEmpty() && clip.top() <= _scoresBottom &&
        clip.bottom() >= _scoreTitleTop) {
        p.setFont(st::voteListSubjectFont);
        p.setPen(Qt::black);
        p.drawText(QRect(int(_sizes.labelLeft), _scoreTitleTop, int(_sizes.labelWidth),
                         int(_sizes.labelHeight)),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   st::voteListSubjectFont->elided(lang(lng_group_review_score_title),
                                                   int(_sizes.labelWidth)));
        int y = int(_scoreTitleTop + _sizes.labelHeight);
        p.setPen(st::shadowColor->pen);
        p.drawLine(int(L), y, right, y);
        const int nameWidth = int(width() - (L + W) - st::reviewStyleReviewInfoResultScoreWidth);
        for (const QString &name : std::as_const(_scoredNames)) {
            const Member *member = _members.value(name);
            if (!member) continue;
            p.save();
            p.setPen(st::mediaInColor->pen);
            int by = int(y + st::reviewStyleReviewInfoResultScoreSkip);
            paintNameColon(p, *member, 0, by);
            const QStringList scores = _scores.value(name);
            // Has to follow paintNameColon, which leaves another font selected.
            p.setFont(st::reviewMsgSubjectFont);
            // Runs over the indexes and not over the scores, so the rows are the same for each
            // reviewer and scores beyond the last index are not drawn.
            for (int i = 0; i < _indexNames.size(); ++i) {
                const int h = wrapped(st::reviewMsgSubjectFont, _indexNames.at(i), nameWidth);
                p.drawText(QRect(int(L + W), by, nameWidth, h),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _indexNames.at(i));
                // Scores are matched to the indexes by position; a missing one reads "0".
                const QString score = QStringLiteral("%1").arg(
                    i < scores.size() ? scores.at(i) : QStringLiteral("0"));
                const int sw = st::reviewMsgSubjectFont->width(score);
                // The box is as wide as the score and ends at the right edge, so scores of
                // different lengths line up on the right. It is centred on the height of the
                // wrapped index name.
                p.drawText(QRect(right - sw, by, sw, h), Qt::AlignLeft | Qt::AlignVCenter, score);
                by += int(h + st::reviewStyleReviewInfoResultScoreItemSkip);
            }
            by -= int(st::reviewStyleReviewInfoResultScoreItemSkip / 2);
            // The position was just moved back by half an item skip, so this line runs through the
            // middle of the gap below the last index.
            p.setPen(st::shadowColor->pen);
            p.drawLine(int(L + W), by, right, by);
            p.restore();
            // Moves on by the stored block height, not by what was just drawn. The painter is
            // already restored here, so the early return leaves no saved state open; it also
            // passes over the feedback, which is laid out below the scores.
            y += _scoreBlockHeight;
            if (y > clip.bottom()) return;
        }
    }
    if (clip.top() <= _total && clip.bottom() >= _feedbackTitleTop && !_feedbackNames.isEmpty()) {
        p.setFont(st::voteListSubjectFont);
        p.setPen(Qt::black);
        p.drawText(QRect(int(_sizes.labelLeft), _feedbackTitleTop, int(_sizes.labelWidth),
                         int(_sizes.labelHeight)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   lang(lng_group_review_feedback_detail_title));
        int y = int(_feedbackTitleTop + _sizes.labelHeight);
        p.setPen(st::shadowColor->pen);
        p.drawLine(int(L), y, right, y);
        // Only the heading meets the clip, so the blocks below it are left out.
        if (y >= clip.bottom()) return;
        p.setPen(st::mediaInColor->pen);
        y += int(T);
        for (const QString &name : std::as_const(_feedbackNames)) {
            const Member *member = _members.value(name);
            if (!member) continue;
            paintNameColon(p, *member, 0, y);
            p.setFont(st::reviewMsgSubjectFont);
            const int left = int(2 * L + W);
            p.drawText(QRect(int(L + W), y, width() - left, member->feedbackHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _feedback.value(name));
            y += member->feedbackHeight;
            // The blocks follow one another downwards, so once one starts below the clip the rest
            // do too.
            if (y > clip.bottom()) return;
        }
    }
}

// ---- frame ----

GroupVoteInfoResultWidget::GroupVoteInfoResultWidget(QWidget *parent, const QString &title,
                                                     const QString &subject,
                                                     double subjectMaxHeight)
    : TWidget(parent),
      _title(new QLabel(title, this)),
      _close(new ImageButton(this, *App::titleCloseIcon())),
      _subject(new FlatTextarea(this, st::taMsgField, QString(), subject.trimmed())),
      _line(new PlainShadow(this, st::shadowColor)),
      _scroll(new ScrollArea(this, st::scrollDef, true)) {
    // A QLabel by default guesses whether its text is rich text; the plain format makes it show
    // markup in a title as typed characters.
    _title->setTextFormat(Qt::PlainText);
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _title->setPalette(palette);
    _title->adjustSize();
    _scroll->setFocusPolicy(Qt::NoFocus);
    QFont font = st::contactsNameFont->qfont;
    // The size is chosen from the trimmed text, the same text the area shows, so blanks around the
    // subject do not make it smaller.
    font.setPointSize(fontSizeOfSubjectLength(subject.trimmed().size()));
    _subject->setFont(font);
    _subject->setMaxLength(kSubjectMaxLength);
    _subject->setMinHeight(int(st::voteStyleVoteInfoSubjectMinHeight));
    _subject->setMaxHeight(int(subjectMaxHeight));
    _subject->setReadOnly(true);
    _subject->setDisabled(true);
    connect(_close, &Button::clicked, this, &GroupVoteInfoResultWidget::onClosed);
    // Connected after the font and height limits are set, so size changes during that setup do not
    // start a layout. One that comes before setInner is harmless to the content, as layout checks
    // for a missing inner view.
    connect(_subject, &FlatTextarea::resized, this,
            &GroupVoteInfoResultWidget::onResultOptionResize);
    _subject->show();
}

GroupVoteInfoResultWidget::GroupVoteInfoResultWidget(
    QWidget *parent, const QString &title, const QString &subject, const QString &groupName,
    const QList<GroupVoteInfo::UserMucVoteResult *> &results)
    : GroupVoteInfoResultWidget(parent, title, subject, st::voteStyleVoteInfoSubjectMaxHeight) {
    // Comes last because setInner lays out the whole frame and needs the children made by the
    // other constructor.
    setInner(new VoteInfoResultInner(this, groupName, results));
}

GroupReviewInfoResultWidget::GroupReviewInfoResultWidget(
    QWidget *parent, const QString &title, const QString &subject, const QString &groupName,
    const QList<GroupReviewInfo::UserMucReviewResult *> &results,
    const QList<GroupReviewInfo::ScoreItem> &scoreItems)
    : GroupVoteInfoResultWidget(parent, title, subject, st::reviewStyleReviewInfoSubjectMaxHeight) {
    setInner(new GroupReviewInfoResultInner(this, groupName, results, scoreItems));
}

// Takes the finished content and gives the frame its fixed starting size, the same for polls and
// reviews. The explicit layout is needed because Qt holds back the resize event of a hidden widget
// until it is shown.
void GroupVoteInfoResultWidget::setInner(TaskResultInner *inner) {
    _inner = inner;
    _scroll->setWidget(inner);
    resize(int(st::voteStyleVoteInfoResultWidth), int(st::voteStyleVoteInfoResultHeight));
    layout();
}

void GroupVoteInfoResultWidget::onClosed() {
    // The deletion waits for the event loop, so the frame and the button whose click is being
    // handled still exist while the receivers of closed() run.
    deleteLater();
    emit closed();
}

void GroupVoteInfoResultWidget::onResultOptionResize() {
    // The area announces its fitted height; the 2 pixels the layout adds are not a new fit,
    // so the exchange settles after one pass.
    const int fitted = _subject->height();
    // With a stored height of 60 the layout makes the area 62 high, so reports of 60 and 62 are
    // both ignored, while 80 is stored and laid out.
    if (fitted == _subjectHeight || fitted == _subjectHeight + 2) return;
    _subjectHeight = fitted;
    layout();
}

// Places the children from top to bottom, each from the one above, and then fits the content to
// the scroll area's width. The name hides QWidget::layout(), so inside this class a plain layout()
// call means this method.
void GroupVoteInfoResultWidget::layout() {
    ++_layouts;
    const int ml = int(st::voteStyleVoteInfoResultMarginLeft);
    const int mt = int(st::voteStyleVoteInfoResultMarginTop);
    const int mr = int(st::voteStyleVoteInfoResultMarginRight);
    const int skip = int(st::voteStyleSkip);
    _close->move(width() - int(st::sysBtnDelta) - _close->width(),
                 (int(st::titleHeight) - _close->height()) / 2);
    _title->move(st::titleIconPos);
    // A negative value means no fitted height is known yet, so the first pass takes the area's own
    // height.
    if (_subjectHeight < 0) _subjectHeight = _subject->height();
    _subject->setGeometry(ml, int(st::boxTitleHeight) + mt, width() - ml - mr, _subjectHeight + 2);
    _line->setGeometry(ml, _subject->y() + _subject->height() + skip, _subject->width(),
                       int(st::lineWidth));
    const int top = _line->y() + _line->height() + skip;
    // The scroll area takes the height that is left, with the right margin's size also used as the
    // bottom margin.
    _scroll->setGeometry(ml, top, _line->width(), height() - mr - top);
    if (_inner) {
        const int w = _scroll->width();
        // Asked on each pass, even if no resize follows, because for a review this call also
        // stores the section positions.
        const int h = _inner->countHeight(w);
        if (_inner->width() != w || _inner->height() != h) _inner->resize(w, h);
    }
}

void GroupVoteInfoResultWidget::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(0, 0, width(), int(st::titleHeight), st::titleSecBG->brush);
    p.fillRect(0, int(st::titleHeight), width(), height() - int(st::titleHeight), Qt::white);
    p.setPen(st::shadowColor->pen);
    p.setBrush(Qt::NoBrush);
    // One less than the size, because a one-pixel outline in Qt reaches one pixel past the
    // rectangle on the right and at the bottom.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void GroupVoteInfoResultWidget::resizeEvent(QResizeEvent *) { layout(); }
