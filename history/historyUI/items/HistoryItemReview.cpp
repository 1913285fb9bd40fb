/*
 * Fits the shared group card to reviews: setContent names the id and subject entries for the base
 * to read, while makeLink and logo override its hooks for the click target and the picture.
 */
#include "history/historyUI/items/HistoryItemReview.h"

#include "app/AppResources.h"
#include "app/MessageLinks.h"
#include "ui/style/style_auto.h"

namespace {

// The static is built on the first call, so the style values are not read during static
// initialisation.
const HistoryItemGroupCardBase::Look &attentionReviewLook() {
    static const HistoryItemGroupCardBase::Look look{
        st::reviewMsgWidth,           st::reviewMsgMarginLeft,       st::reviewMsgMarginRight,
        st::reviewMsgMarginTop,       st::reviewMsgMarginBottom,     st::reviewMsgLogoSize,
        st::reviewMsgLogoSubjectSkip, st::reviewMsgSubjectMarginTop, st::reviewMsgSubjectFont};
    return look;
}

} // namespace

HistoryItemReview::HistoryItemReview(QString key, QObject *parent)
    : HistoryItemGroupCardBase(attentionReviewLook(), std::move(key), parent) {}

void HistoryItemReview::setContent(QString group, QString content) {
    readCard(group, content, "review_id", "review_subject");
    updateInfoWidth();
}

TextLinkPtr HistoryItemReview::makeLink(const QString &group, qint64 id) const {
    return TextLinkPtr(new GroupReviewOpenLink(group, uint64(id)));
}

QPixmap HistoryItemReview::logo() const {
    const QPixmap *icon = App::reviewMsgIcon();
    return icon ? *icon : QPixmap();
}
