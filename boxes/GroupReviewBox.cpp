#include "boxes/GroupReviewBox.h"

#include "boxes/GroupRecordsFromWire.h"
#include "boxes/GroupTaskPanes.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"

namespace {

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
    kind.placement = [] { return cReviewWindowPos(); };
    kind.setPlacement = [](const TVoteWindowPos &placed) { cSetReviewWindowPos(placed); };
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
    kind.queryAll = [](const QString &group) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->queryAllGroupReview(group);
    };
    kind.queryOne = [](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->queryGroupReview(group, id);
    };
    kind.makeDetail = groupTaskPanes().reviewDetail;
    kind.makeForm = groupTaskPanes().reviewForm;
    return kind;
}

} // namespace

GroupReviewBox::GroupReviewBox(const QString &group, unsigned long long reviewId)
    : GroupTaskBox(reviewKind(), group, reviewId) {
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
        connect(manager, &M::logoutSucceed, this, &GroupTaskBox::onClosed);
    }
}

void GroupReviewBox::onQueryGroupReviewResult(bool ok, QString group, void *record, QString) {
    if (!ok || group != groupName() || !record) return;
    takeSingle(ok, group, GroupReviewInfoFrom(static_cast<const wire::MucReviewInfo *>(record)));
}

void GroupReviewBox::onQueryGroupReviewListResult(bool ok, QString group,
                                                  QList<wire::MucReviewInfo *> *list, QString) {
    if (!ok || group != groupName() || !list) return;
    QList<GroupTaskInfo *> records;
    for (const wire::MucReviewInfo *info : *list) {
        if (GroupReviewInfo *record = GroupReviewInfoFrom(info)) records.append(record);
    }
    takeList(ok, group, records);
}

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
