/*
 * Builds, measures and paints the cards for a group's polls and reviews from a JSON text. The base
 * class does the shared work: it reads the id and subject under the keys a kind passes in, fits
 * the subject, paints logo, subject and footer line, and answers clicks. A kind adds its style
 * table, icon and link, and the poll also its options below the subject. The subject is measured
 * once in the constructor, and painting reuses that height and line count.
 */
#include "history/HistoryVoteMedia.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/MessageLinks.h"
#include "core/settings.h"
#include "history/HistoryMediaParts.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QJsonDocument>

#include <cmath>

using namespace HistoryMediaParts;

namespace {

constexpr int kSubjectMaxChars = 100;
// Limits the subject's height in shortenSubject and also decides in HistoryVote how many options
// still fit below it.
constexpr int kSubjectMaxLines = 3;
// The subject wraps at any width.
constexpr int kWrapFrom = 1;

// Style values are fractional and get summed before the cut: 10.6 + 20.6 gives 31, while cutting
// each one first would give 30.
int truncated(double value) { return int(std::trunc(value)); }

// The text without its last character (both halves of a surrogate pair).
QString withoutLast(const QString &text) {
    // For an empty text this is -1, and left() with a negative count returns the whole string, so
    // empty stays empty.
    int cut = text.size() - 1;
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

const HistoryGroupCard::Look &voteLook() {
    // Filled by position, so the entries must keep the order of Look's fields. Several neighbours
    // have the same type, and the compiler would not notice a swap.
    static const HistoryGroupCard::Look look = {
        st::voteMsgWidth,           st::voteMsgMarginLeft,       st::voteMsgMarginRight,
        st::voteMsgMarginTop,       st::voteMsgMarginBottom,     st::voteMsgLogoSize,
        st::voteMsgLogoSubjectSkip, st::voteMsgSubjectMarginTop, st::voteMsgSubjectFont};
    return look;
}

const HistoryGroupCard::Look &reviewLook() {
    static const HistoryGroupCard::Look look = {
        st::reviewMsgWidth,           st::reviewMsgMarginLeft,       st::reviewMsgMarginRight,
        st::reviewMsgMarginTop,       st::reviewMsgMarginBottom,     st::reviewMsgLogoSize,
        st::reviewMsgLogoSubjectSkip, st::reviewMsgSubjectMarginTop, st::reviewMsgSubjectFont};
    return look;
}

} // namespace

HistoryGroupCard::HistoryGroupCard(const Look &look, const QString &group, const QString &json,
                                   const char *idKey, const char *subjectKey, const QPixmap &logo)
    : HistoryMedia(0),
      _look(look),
      _group(group),
      _json(json),
      _icon(getImage(logo, QByteArray("PNG"))),
      _subject(kWrapFrom) {
    // The parameter json hides the method of that name, hence this->. The method parses _json,
    // which the initialiser list has already set.
    const QJsonObject fields = this->json();
    // A missing or non-numeric id reads as 0, which still gets a link; only an explicit -1 goes
    // without one.
    _id = fields.value(QLatin1String(idKey)).toInt();
    // Must be set before textWidth() is called below, which starts from _maxw.
    _maxw = int(_look.width);
    const QString subject = fields.value(QLatin1String(subjectKey)).toString();
    _subject.setText(_look.subjectFont, shortenSubject(subject, _look.subjectFont, textWidth()),
                     _defaultOptions);
    _subjectHeight = _subject.countHeight(textWidth());
    const int lineHeight = qMax(_look.subjectFont->height, 1);
    // Lines are derived from the height: 34 pixels at a line height of 17 make 2. The lower bound
    // of 1 on the line height rules out a division by zero.
    _subjectLines = qMin(qMax(_subjectHeight / lineHeight, 0), kSubjectMaxLines);
}

HistoryGroupCard::~HistoryGroupCard() = default;

QJsonObject HistoryGroupCard::json() const {
    // A text that is not a JSON object reads as an empty one.
    return QJsonDocument::fromJson(_json.toUtf8()).object();
}

void HistoryGroupCard::setUpLink() {
    // makeLink is pure virtual here, so this must not run from the base constructor; each kind
    // calls it in its own.
    if (_id != -1) _openl = makeLink(_group, _id);
}

int HistoryGroupCard::textWidth() const {
    // The left part is cut to whole pixels first, as draw does for its text position. With a width
    // of 250, a left margin of 10.5, a logo of 40, a skip of 8.25 and a right margin of 10, the
    // left part is 58 and 182 remain.
    return truncated(_maxw - truncated(_look.marginLeft + _look.logoSize + _look.logoSubjectSkip) -
                     _look.marginRight);
}

QString HistoryGroupCard::shortenSubject(const QString &subject, const style::Font &font,
                                         int width) {
    QString cut = subject.left(kSubjectMaxChars);
    // Only a cut at the full 100 characters can split a surrogate pair, so a lone first half is
    // looked for just in that case.
    if (cut.size() == kSubjectMaxChars && cut.at(cut.size() - 1).isHighSurrogate()) {
        cut.chop(1);
    }
    const int limit = kSubjectMaxLines * font->height;
    QString shown = cut;
    Text laid(font, shown, _defaultOptions, kWrapFrom);
    // Takes one character off per pass until the text fits. At two characters it stops even if the
    // text is still too high.
    while (cut.size() > 2 && laid.countHeight(width) > limit) {
        cut = withoutLast(cut);
        // The dots are added to the bare cut, not to the last shown text, so they do not pile up:
        // "abcd" becomes "abc...", then "ab...".
        shown = cut + QStringLiteral("...");
        laid.setText(font, shown, _defaultOptions);
    }
    return shown;
}

bool HistoryGroupCard::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    Q_UNUSED(width);
    return x >= 0 && y >= 0 && x < W() && y < _height;
}

void HistoryGroupCard::initDimensions(const HistoryItem *parent) {
    // Logo and margins, then a footer band for the date. draw puts the dividing line where this
    // band starts, so both sums must match. The subject's height plays no part.
    _minh = truncated(_look.marginTop + _look.logoSize + _look.marginBottom +
                      st::msgNameFont->height + st::mediaPadding.bottom());
    _minh += senderHeaderHeight(parent);
    _height = _minh;
}

// Reviews keep this empty version; the parameters are there for kinds that do draw something.
void HistoryGroupCard::drawUnderSubject(Painter &p, int left, int y, int width) const {
    Q_UNUSED(p);
    Q_UNUSED(left);
    Q_UNUSED(y);
    Q_UNUSED(width);
}

void HistoryGroupCard::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    width = qMin(width, _maxw);
    const int top = senderHeaderHeight(parent);
    drawBubble(p, parent, selected, width, _height);
    drawSenderHeader(p, parent, st::mediaPadding.left(), width);

    const int logo = truncated(_look.logoSize);
    p.drawPixmap(truncated(_look.marginLeft), truncated(top + _look.marginTop), logo, logo,
                 _icon->pixRounded(logo, logo));

    const int left = truncated(_look.marginLeft + _look.logoSize + _look.logoSubjectSkip);
    // At the full card width this equals textWidth(), the width at which the subject's height and
    // lines were counted.
    const int textw = truncated(width - left - _look.marginRight);
    p.setFont(_look.subjectFont);
    p.setPen(st::black);
    const int subjectTop = truncated(top + _look.subjectMarginTop);
    _subject.draw(p, left, subjectTop, textw, Qt::AlignLeft | Qt::AlignTop);
    // Starts right below the subject, using the height measured in the constructor.
    drawUnderSubject(p, left, subjectTop + _subjectHeight, textw);

    const int line = truncated(top + _look.marginTop + _look.logoSize + _look.marginBottom);
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(0, line, width, line);

    parent->drawInfo(p, width, _height, selected, InfoDisplayInBubble, false);
}

void HistoryGroupCard::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                                const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (!parent) return;
    if (senderHeaderHit(link, parent, x, y, st::msgPadding.left(), width)) return;
    int top = senderHeaderHeight(parent);
    // A click on the quoted message of a reply stays above this top and so does not open the card.
    if (parent->isReply()) top += st::msgPadding.top() + parent->getReplyHeight();
    if (x >= 0 && x < width && y >= top && y < _height && _id != -1) {
        link = _openl;
        if (parent->pointInTime(width, _height, x, y, InfoDisplayInBubble)) {
            state = HistoryInDateCursorState;
        }
    }
}

HistoryVote::HistoryVote(const QString &group, const QString &json)
    : HistoryGroupCard(voteLook(), group, json, "vote_id", "vote_subject", *App::voteMsgIcon()) {
    setUpLink();
    const QJsonObject fields = this->json();
    const QString first = fields.value(QLatin1String("vote_option1")).toString();
    const QString second = fields.value(QLatin1String("vote_option2")).toString();
    // An option text that validString rejects is replaced by the default label from the language
    // file.
    _option1.setText(st::voteMsgOptionFont,
                     validString(first) ? first : QString(lang(lng_group_vote_msg_option_1)),
                     _defaultOptions);
    _option2.setText(st::voteMsgOptionFont,
                     validString(second) ? second : QString(lang(lng_group_vote_msg_option_2)),
                     _defaultOptions);
}

QString HistoryVote::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_vote_sent), lang(lng_in_dlg_vote_recv), out,
                          group);
}

TextLinkPtr HistoryVote::makeLink(const QString &group, int id) const {
    // Widening through qint64 keeps the sign before the value turns unsigned. The id -1 does not
    // get here, as setUpLink skips it.
    return TextLinkPtr(new GroupVoteOpenLink(group, uint64(qint64(id))));
}

// Options in the incoming colour in every bubble: two under one line, one under two.
void HistoryVote::drawUnderSubject(Painter &p, int left, int y, int width) const {
    const Text *options[] = {&_option1, &_option2};
    const int shift = convertScale(3);
    p.setFont(st::voteMsgOptionFont);
    // The limit drops by one per option. With a two-line subject, 2 < 3 draws the first option and
    // 2 < 2 ends the loop; with one line both conditions hold.
    for (int i = 0; i < 2 && _subjectLines < kSubjectMaxLines - i; ++i) {
        p.drawPixmap(left, truncated(y + st::voteMsgOptionIconTop), *App::voteMsgOptioinIcon());
        p.setPen(st::mediaInColor);
        options[i]->drawLeftElided(p, truncated(left + st::voteMsgOptionIconLeftSkip),
                                   truncated(y + st::voteMsgOptionIconTop - shift),
                                   truncated(width - st::voteMsgOptionIconLeftSkip), width, 1);
        // The next option starts below the height of this one's text, so the icon's size does not
        // affect the spacing.
        y += options[i]->minHeight();
    }
}

HistoryReview::HistoryReview(const QString &group, const QString &json)
    : HistoryGroupCard(reviewLook(), group, json, "review_id", "review_subject",
                       *App::reviewMsgIcon()) {
    setUpLink();
}

QString HistoryReview::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_review_sent), lang(lng_in_dlg_review_recv), out,
                          group);
}

TextLinkPtr HistoryReview::makeLink(const QString &group, int id) const {
    return TextLinkPtr(new GroupReviewOpenLink(group, uint64(qint64(id))));
}
