/*
 * Reads a poll's card content and paints up to two options under the subject. Subject and options
 * share three lines: setContent counts the lines the subject takes, and paintUnderSubject fills
 * what remains. The base class handles the shared card, while this class supplies the poll's
 * measures, link and logo.
 */
#include "history/historyUI/items/HistoryItemVote.h"

#include "app/AppResources.h"
#include "app/MessageLinks.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"

#include <QPainter>

namespace {

// The values are matched to the fields of Look by position, so their order must follow its
// declaration.
const HistoryItemGroupCardBase::Look &attentionVoteLook() {
    static const HistoryItemGroupCardBase::Look look{
        st::voteMsgWidth,           st::voteMsgMarginLeft,       st::voteMsgMarginRight,
        st::voteMsgMarginTop,       st::voteMsgMarginBottom,     st::voteMsgLogoSize,
        st::voteMsgLogoSubjectSkip, st::voteMsgSubjectMarginTop, st::voteMsgSubjectFont};
    return look;
}

} // namespace

HistoryItemVote::HistoryItemVote(QString key, QObject *parent)
    : HistoryItemGroupCardBase(attentionVoteLook(), std::move(key), parent),
      _option1Text(0x7fffff),
      _option2Text(0x7fffff) {}

void HistoryItemVote::setContent(QString group, QString content) {
    const QJsonObject object = readCard(group, content, "vote_id", "vote_subject");
    const int lineHeight = qMax(1, int(st::voteMsgSubjectFont->height));
    // Whole lines only: a subject 40 high with lines of 18 counts as 2.
    _subjectLines = qBound(0, _subjectHeight / lineHeight, 3);
    QString option1 = object.value(QLatin1String("vote_option1")).toString();
    QString option2 = object.value(QLatin1String("vote_option2")).toString();
    // toString() gives an empty string for a missing or non-string value, so the default label
    // covers those as well as an empty option.
    if (option1.isEmpty()) option1 = lang(lng_group_vote_msg_option_1);
    if (option2.isEmpty()) option2 = lang(lng_group_vote_msg_option_2);
    _option1Text.setText(st::voteMsgOptionFont, option1, _defaultOptions);
    _option2Text.setText(st::voteMsgOptionFont, option2, _defaultOptions);
    updateInfoWidth();
}

TextLinkPtr HistoryItemVote::makeLink(const QString &group, qint64 id) const {
    return TextLinkPtr(new GroupVoteOpenLink(group, uint64(id)));
}

QPixmap HistoryItemVote::logo() const {
    const QPixmap *icon = App::voteMsgIcon();
    // A null pixmap stands in when the icon is absent.
    return icon ? *icon : QPixmap();
}

void HistoryItemVote::updateHeight() {
    updateBubbleWidth();
    updateBubbleHeight();
    setHeight(int(st::voteMsgMarginTop) + _bubbleSize.height() + int(st::voteMsgMarginBottom));
}

void HistoryItemVote::paintUnderSubject(QPainter *painter, int x, int y, int width) {
    const QPixmap *bullet = App::voteMsgOptioinIcon();
    const int textLeft = x + int(st::voteMsgOptionIconLeftSkip);
    const int textWidth = qMax(1, width - int(st::voteMsgOptionIconLeftSkip));
    painter->setFont(st::voteMsgOptionFont->qfont);
    painter->setPen(st::mediaInColor->pen);
    for (int i = 0; i != 2; ++i) {
        // With 0 or 1 subject lines both options are drawn, with 2 only the first, with 3 neither.
        if (_subjectLines >= 3 - i) break;
        const Text &option = i == 0 ? _option1Text : _option2Text;
        if (bullet) painter->drawPixmap(x, y + int(st::voteMsgOptionIconTop), *bullet);
        option.drawLeftElided(*painter, textLeft,
                              y + int(st::voteMsgOptionIconTop) - convertScale(3), textWidth,
                              width);
        // Moves the second option below the first by the height of the first one's text.
        y += option.minHeight();
    }
}
