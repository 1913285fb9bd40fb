/*
 * Sets up the shared task window for reviews and feeds it the server's answers. A description with
 * texts, sizes and functions goes to the base class at construction, and after that the slots pass
 * each manager signal to the matching base method. The two query slots also supply the converter
 * that turns wire records into review records. No state is kept here; the list and what is shown
 * belong to the base class.
 */
#include "boxes/GroupReviewBox.h"

#include "boxes/GroupRecordsFromWire.h"
#include "boxes/GroupTaskPanes.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"

namespace {

// Built anew for each window, so the texts are looked up in the language in use at that moment. A
// field added to Kind needs a value here too, or the review window runs with that field's default.
GroupTaskBox::Kind reviewKind() {
    GroupTaskBox::Kind kind;
    kind.titleWord = lang(lng_group_review);
    kind.emptyText = lang(lng_group_review_no_review);
    kind.newText = lang(lng_group_review_new_review);
    kind.silentText = lang(lng_group_review_error_in_silent);
    kind.voiceText = lang(lng_group_review_error_in_voice_only);
    kind.plainText = lang(lng_group_review_error_in_plain_mode);
    kind.submitDone = lang(lng_group_review_submit_success);
    kind.listTag = QStringLiteral("groupreviewlisttag");
    kind.listTagValue = 10086;
    kind.goneLine = "GroupReviewBox::~GroupReviewBox";
    // The two placement settings are handed over as functions, not called here, so the position is
    // read and stored when the frame asks for it.
    kind.placement = cReviewWindowPos;
    kind.setPlacement = cSetReviewWindowPos;
    kind.width = st::reviewStyleBoxWidth;
    kind.height = st::reviewStyleBoxHeight;
    kind.listWidth = st::reviewStyleVoteListWidth;
    kind.listTop = st::reviewStyleVoteListTop;
    kind.rowHeight = st::reviewStyleReviewListItemHeight;
    kind.marginLeft = st::reviewStyleReviewListItemMarginLeft;
    kind.marginTop = st::reviewStyleReviewListItemMarginTop;
    kind.statusTop = st::reviewStyleReviewListItemStatusTop;
    kind.skip = st::reviewStyleSkip;
    kind.emptyGaps = 1;
    kind.rowSideMargin = 5;
    kind.separatorFromMargin = false;
    // Pointers to manager methods: the frame can send its queries without knowing whether it shows
    // polls or reviews. They have to match the signals connected in the constructor, or the
    // answers would go unheard.
    kind.queryAll = &Xmpp::XmppManager::queryAllGroupReview;
    kind.queryOne = &Xmpp::XmppManager::queryGroupReview;
    // The pane makers are read now, so they must be registered before a review window is
    // constructed.
    kind.makeDetail = groupTaskPanes().reviewDetail;
    kind.makeForm = groupTaskPanes().reviewForm;
    return kind;
}

} // namespace

GroupReviewBox::GroupReviewBox(const QString &group, unsigned long long reviewId)
    : GroupTaskBox(reviewKind(), group, reviewId) {
    // Without a manager the window is still built but receives no answers. Qt drops these
    // connections when the window is destroyed, so no slot runs on a deleted one.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, &M::queryGroupReviewResult, this,
                &GroupReviewBox::onQueryGroupReviewResult);
        connect(manager, &M::queryGroupReviewListResult, this,
                &GroupReviewBox::onQueryGroupReviewListResult);
        connect(manager, &M::submitGroupReviewResult, this,
                &GroupReviewBox::onSubmitGroupReviewResult);
        connect(manager, &M::closeGroupReviewResult, this,
                &GroupReviewBox::onCloseGroupReviewResult);
        connect(manager, &M::deleteGroupReviewResult, this,
                &GroupReviewBox::onDeleteGroupReviewResult);
        // Logging out goes straight to the frame's closing slot.
        connect(manager, &M::logoutSucceed, this, &GroupTaskBox::onClosed);
    }
}

// The record arrives untyped, and the template arguments say what it is. They also pick, from the
// two converters of the same name, the one for a whole review.
void GroupReviewBox::onQueryGroupReviewResult(bool ok, QString group, void *record, QString) {
    takeWireSingle<wire::MucReviewInfo, GroupReviewInfo>(ok, group, record, GroupReviewInfoFrom);
}

// Uses the same converter as the single answer, so a review looks the same whether it came alone
// or in a list.
void GroupReviewBox::onQueryGroupReviewListResult(bool ok, QString group,
                                                  QList<wire::MucReviewInfo *> *list, QString) {
    takeWireList<wire::MucReviewInfo, GroupReviewInfo>(ok, group, list, GroupReviewInfoFrom);
}

// The trailing code is not passed on; the outcome and the text are what the frame gets.
void GroupReviewBox::onSubmitGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                               QString info, int) {
    takeSubmit(ok, group, reviewId, info);
}

void GroupReviewBox::onCloseGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                              QString info) {
    takeClose(ok, group, reviewId, info);
}

void GroupReviewBox::onDeleteGroupReviewResult(bool ok, QString group, unsigned long long reviewId,
                                               QString info) {
    takeDelete(ok, group, reviewId, info);
}
