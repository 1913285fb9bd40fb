/*
 * Shows a review's score items as a table of name, range and score, and checks what the user
 * enters. The block creates one row per item in resetSore, lays the rows out in updateSize and
 * joins their answers for the form. Each row parses its range once and then uses it twice: loosely
 * while the user types, strictly when the form calls submitCheckScore. That check must pass before
 * scores is used, as scores returns the texts as they stand.
 */
#include "boxes/GroupReviewInfoScore.h"

#include "boxes/GroupReviewInfo.h"
#include "lang/lang.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"

#include <QLabel>
#include <QRegularExpression>

namespace {

// Names and ranges come from the server, so they are shown as plain text; otherwise Qt could take
// markup in them for formatting.
QLabel *scoreLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(st::reviewMsgSubjectFont->qfont);
    label->adjustSize();
    return label;
}

// Gives 1 for 0, where the loop alone would count no digits, and 3 for 205. A negative value also
// gives 1.
int digitsOf(qint64 value) {
    if (value < 10) return 1;
    int digits = 0;
    for (; value > 0; value /= 10) ++digits;
    return digits;
}

} // namespace

GroupReviewInfoScoreItem::GroupReviewInfoScoreItem(GroupReviewInfoScore *block, quint64 itemId)
    : TWidget(block),
      _itemId(itemId),
      _name(scoreLabel(QString(), this)),
      _range(scoreLabel(QString(), this)),
      _myScore(scoreLabel(QString(), this)),
      _input(new FlatTextarea(this, st::reviewStyleReviewInfoScoreField,
                              lang(lng_group_review_score_number_input_ph))) {
    _myScore->hide();
    _input->setFont(st::reviewStyleCreateScoreNumberFont->qfont);
    _input->setStyleSheet(QStringLiteral("border:1px solid lightGray;"));
    // The hint must show whole: a longer translation widens the field instead of being cut.
    _input->resize(qMax(int(st::reviewStyleScoreInfoNumberWidth), _input->placeholderFitWidth()),
                   int(st::reviewStyleCreateScoreNumberHeight));
    connect(_input, &FlatTextarea::tabbed, this, &GroupReviewInfoScoreItem::nextFocus);
    connect(_input, &FlatTextarea::changed, this, &GroupReviewInfoScoreItem::onScoreChanged);
}

void GroupReviewInfoScoreItem::setName(const QString &name) {
    _name->setText(name);
    _name->adjustSize();
}

// "1-10" makes a numeric row with bounds 1 and 10, "A-E" a letter row. A missing number counts as
// 0, so "-5" means 0 to 5. Any other text, such as "good", sets neither flag, and the row then
// accepts every answer that is not empty.
void GroupReviewInfoScoreItem::setMaxScore(const QString &range) {
    _rangeText = range;
    _range->setText(QStringLiteral("%1").arg(range));
    _range->adjustSize();
    const QString trimmed = range.trimmed();
    static const QRegularExpression numeric(QStringLiteral("^(\\d*-\\d*)$"));
    static const QRegularExpression letters(QStringLiteral("^[a-zA-Z]-[a-zA-Z]$"));
    _numeric = numeric.match(trimmed).hasMatch();
    _letters = letters.match(trimmed).hasMatch();
    const QStringList parts = trimmed.split(QLatin1Char('-'));
    // Old bounds are cleared first, so a second call with another kind of range leaves nothing of
    // the first.
    _low = _high = 0;
    _lowLetter = _highLetter = QChar();
    if (_numeric && parts.size() == 2) {
        // An overflowing bound reads as no number: 0.
        _low = parts.at(0).toInt();
        _high = parts.at(1).toInt();
    }
    if (_letters && parts.size() == 2) {
        _lowLetter = parts.at(0).at(0);
        _highLetter = parts.at(1).at(0);
    }
}

// Turns the row into a display of a given score. The hidden field receives the text too, because
// score reads from it. The label's width has changed, so the row is laid out again; the handler
// ignores its event, which is why null will do.
void GroupReviewInfoScoreItem::setMyScore(const QString &score) {
    _myScore->setText(QStringLiteral("%1").arg(score));
    _myScore->adjustSize();
    _myScore->show();
    _input->setTextFast(score);
    _input->setAlignment(Qt::AlignCenter);
    _input->hide();
    resizeEvent(nullptr);
}

void GroupReviewInfoScoreItem::setScoreLabelWidth(int width) { _scoreLabelWidth = width; }

void GroupReviewInfoScoreItem::setScoreFocus() {
    if (!_input->isHidden()) _input->setFocus();
}

QString GroupReviewInfoScoreItem::score() const { return _input->getLastText().trimmed(); }

// Compares character codes, and the ends may come in either order. For A-E (65 to 69) "C" is 67
// and fits, while "c" is 99 and does not: case matters.
bool GroupReviewInfoScoreItem::letterInRange(const QString &text) const {
    if (text.size() != 1 || !text.at(0).isLetter()) return false;
    const ushort c = text.at(0).unicode();
    const ushort a = _lowLetter.unicode(), b = _highLetter.unicode();
    return c >= qMin(a, b) && c <= qMax(a, b);
}

void GroupReviewInfoScoreItem::clearInput() {
    _input->setTextFast(QString());
    _input->setAlignment(Qt::AlignCenter);
}

// Checks the upper bound but not the lower one: on the way to 15 in a range of 10-20 the user
// first types 1, which must be allowed to stand. The early return for empty text also ends the
// matter if clearing the field signals a change again.
void GroupReviewInfoScoreItem::onScoreChanged() {
    const QString text = _input->getLastText().trimmed();
    if (text.isEmpty()) return;
    if (_numeric) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value > _high) {
            // "007" has three characters but the value 7 has one digit, so the field is rewritten
            // as "7". The lengths then agree, and another pass changes nothing.
            clearInput();
        } else if (text.size() != digitsOf(value)) {
            _input->setTextFast(QString::number(value));
            _input->setAlignment(Qt::AlignCenter);
        }
    } else if (_letters) {
        if (!letterInRange(text)) clearInput();
    }
}

// Returns the message to show, or an empty text when the score is acceptable. The lower bound
// counts here, so 5 in a range of 10-20, tolerated while typing, is refused.
QString GroupReviewInfoScoreItem::submitCheckScoreValid() const {
    const QString text = score();
    if (text.isEmpty()) return lang(lng_group_review_submit_empty_score);
    if (_numeric) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < _low || value > _high)
            return lang(lng_group_review_submit_invalid_score);
    } else if (_letters) {
        if (!letterInRange(text)) return lang(lng_group_review_submit_invalid_score);
    }
    return QString();
}

void GroupReviewInfoScoreItem::paintEvent(QPaintEvent *) {}

void GroupReviewInfoScoreItem::resizeEvent(QResizeEvent *) {
    const int h = height();
    _name->move(0, (h - _name->height()) / 2);
    _range->move((width() - _range->width()) / 2, (h - _range->height()) / 2);
    // Centres the score under its heading, whose right edge is the row's right edge: a heading of
    // 80 and a label of 20 give a shift of 30. Until the heading's width is known the label sits
    // at the right edge.
    const int shift = _scoreLabelWidth > 0 ? (_scoreLabelWidth - _myScore->width()) / 2 : 0;
    _myScore->move(width() - _myScore->width() - shift, (h - _myScore->height()) / 2);
    _input->move(width() - _input->width(), (h - _input->height()) / 2);
}

GroupReviewInfoScore::GroupReviewInfoScore(QWidget *detail, GroupReviewInfo *review)
    : TWidget(detail),
      _title(scoreLabel(lang(lng_group_review_score_info_title), this)),
      _nameHeader(scoreLabel(lang(lng_group_review_score_info_name), this)),
      _rangeHeader(scoreLabel(lang(lng_group_review_score_info_max_score), this)),
      _scoreHeader(scoreLabel(lang(lng_group_review_score_info_my_score), this)) {
    resetSore(review);
}

// Rebuilds the table and can be called again for another review or after an answer. Old rows are
// hidden at once but deleted later, so a reset reached from a row's own signal does not destroy
// that row while it is still running.
void GroupReviewInfoScore::resetSore(GroupReviewInfo *review) {
    for (GroupReviewInfoScoreItem *row : std::as_const(_rows)) {
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    if (!review || review->scoreItemList.isEmpty()) {
        _width = _height = 0;
        updateSize();
        hide();
        return;
    }
    QStringList own;
    if (review->result.myReviewResult) {
        for (const GroupReviewInfo::ScoreItem &item : review->result.myReviewResult->scoreItemList)
            own.append(item.currentScore);
    }
    // When the review has three items and two own scores came, the third row shows an empty score
    // instead of an input field, so no row of an answered review can be edited.
    const bool answered = !own.isEmpty();
    for (int i = 0; i < review->scoreItemList.size(); ++i) {
        const GroupReviewInfo::ScoreItem &item = review->scoreItemList.at(i);
        auto *row = new GroupReviewInfoScoreItem(this, item.itemID);
        row->setName(item.name);
        row->setMaxScore(item.maxScore);
        if (i < own.size()) row->setMyScore(own.at(i));
        else if (answered) row->setMyScore(QString());
        row->show();
        _rows.append(row);
        connect(row, &GroupReviewInfoScoreItem::nextFocus, this,
                &GroupReviewInfoScore::onNextFocus);
    }
    updateSize();
    show();
}

// Lays the table out for the given width and returns the resulting height; an unchanged width
// costs nothing.
int GroupReviewInfoScore::recountHeight(int width) {
    if (width != _width) {
        _width = width;
        updateSize();
    }
    return _height;
}

void GroupReviewInfoScore::updateSize() {
    const int M = int(st::reviewStyleCreateScoreMarginLeft);
    _title->move(0, 0);
    const int headersY = int(_title->y() + _title->height() + st::reviewStyleScoreInfoNameTop);
    _nameHeader->move(M, headersY);
    // Centres the heading between the margins: width 400, margin 20 and heading 60 give 20 + (360
    // - 60) / 2 = 170. The rows span the same margins and centre their range alike, so the column
    // lines up.
    _rangeHeader->move(M + (_width - 2 * M - _rangeHeader->width()) / 2, headersY);
    _scoreHeader->move(_width - M - _scoreHeader->width(), headersY);
    int y = headersY + _nameHeader->height();
    if (_rows.isEmpty()) {
        _height = 0;
    } else {
        int top = int(y + st::reviewStyleScoreInfoItemSkip);
        for (GroupReviewInfoScoreItem *row : std::as_const(_rows)) {
            // Has to come before setGeometry, whose resize event uses this width to place the
            // score.
            row->setScoreLabelWidth(_scoreHeader->width());
            row->setGeometry(M, top, _width - 2 * M, int(st::reviewStyleCreateScoreItemHeight));
            top = int(row->y() + row->height() + st::reviewStyleScoreInfoItemSkip);
        }
        // The height includes a gap after the last row: headers ending at 50, a gap of 10 and two
        // rows of 30 start at 60 and 100 and give 140.
        _height = top;
    }
    resize(_width, _height);
}

// Stops at the first row with a problem and puts the focus there, so the message and the cursor
// point to the same item.
QString GroupReviewInfoScore::submitCheckScore() {
    for (GroupReviewInfoScoreItem *row : std::as_const(_rows)) {
        const QString message = row->submitCheckScoreValid();
        if (!message.isEmpty()) {
            row->setScoreFocus();
            return message;
        }
    }
    return QString();
}

// One pair per row, in the order of the review's items; a row left empty is included with an empty
// text.
QList<QPair<qulonglong, QString>> GroupReviewInfoScore::scores() const {
    QList<QPair<qulonglong, QString>> out;
    for (const GroupReviewInfoScoreItem *row : _rows) out.append({row->itemID(), row->score()});
    return out;
}

// Finds the row that sent the signal, so it works just as a slot: called directly, sender is null,
// no index is found and nothing happens. From the last row the focus stays where it is.
void GroupReviewInfoScore::onNextFocus() {
    auto *row = qobject_cast<GroupReviewInfoScoreItem *>(sender());
    const int index = _rows.indexOf(row);
    if (index >= 0 && index + 1 < _rows.size()) _rows.at(index + 1)->setScoreFocus();
}

void GroupReviewInfoScore::paintEvent(QPaintEvent *) {}

// updateSize ends in a resize and so comes back here. By then the width equals the stored one, and
// this test stops the recursion.
void GroupReviewInfoScore::resizeEvent(QResizeEvent *) {
    if (width() != _width) {
        _width = width();
        updateSize();
    }
}
