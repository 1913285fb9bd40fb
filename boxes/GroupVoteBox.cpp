/*
 * Configures the shared task window for polls and feeds it the answers of XmppManager. voteKind()
 * supplies the texts, sizes, query methods and pane factories that GroupTaskBox works with; the
 * constructor then connects the manager's result signals to slots here. Most slots pass straight
 * to a take... method of the base, adding only the poll types where needed, while the creation
 * result is handled here because it involves the form and its uploads.
 */
#include "boxes/GroupVoteBox.h"

#include "boxes/GroupRecordsFromWire.h"
#include "boxes/GroupTaskPanes.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

namespace {

GroupTaskBox::Kind voteKind() {
    GroupTaskBox::Kind kind;
    kind.titleWord = lang(lng_group_vote);
    kind.emptyText = lang(lng_group_vote_no_history);
    kind.newText = lang(lng_group_vote_new_vote);
    kind.silentText = lang(lng_group_vote_error_in_silent);
    kind.voiceText = lang(lng_group_vote_error_in_voice_only);
    kind.plainText = lang(lng_group_vote_error_in_plain_mode);
    kind.submitDone = lang(lng_group_vote_submit_success);
    kind.listTag = QStringLiteral("groupvotelisttag");
    kind.listTagValue = 10087;
    kind.goneLine = "GroupVoteBox::~GroupVoteBox";
    kind.placement = cVoteWindowPos;
    kind.setPlacement = cSetVoteWindowPos;
    kind.width = st::voteStyleBoxWidth;
    kind.height = st::voteStyleBoxHeight;
    kind.listWidth = st::voteStyleVoteListWidth;
    kind.listTop = st::voteStyleVoteListTop;
    kind.rowHeight = st::voteStyleVoteListItemHeight;
    kind.marginLeft = st::voteStyleVoteListItemMarginLeft;
    kind.marginTop = st::voteStyleVoteListItemMarginTop;
    kind.statusTop = st::voteStyleVoteListItemStatusTop;
    kind.skip = st::voteStyleSkip;
    kind.emptyGaps = 2;
    kind.rowSideMargin = 0;
    kind.separatorFromMargin = true;
    kind.queryAll = &Xmpp::XmppManager::queryAllGroupVote;
    kind.queryOne = &Xmpp::XmppManager::queryGroupVote;
    // The factories are read while the window is being constructed, so they must be registered
    // before that.
    kind.makeDetail = groupTaskPanes().voteDetail;
    kind.makeForm = groupTaskPanes().voteForm;
    return kind;
}

} // namespace

GroupVoteBox::GroupVoteBox(const QString &group, unsigned long long pollId)
    : GroupTaskBox(voteKind(), group, pollId) {
    // With no manager the window still opens, but nothing is connected and no results reach it.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, &M::createVoteResult, this, &GroupVoteBox::onCreateVoteResult);
        connect(manager, &M::queryGroupVoteResult, this, &GroupVoteBox::onQueryGroupVoteResult);
        connect(manager, &M::queryGroupVoteListResult, this,
                &GroupVoteBox::onQueryGroupVoteListResult);
        connect(manager, &M::submitGroupVoteResult, this, &GroupVoteBox::onSubmitGroupVoteResult);
        connect(manager, &M::closeGroupVoteResult, this, &GroupVoteBox::onCloseGroupVoteResult);
        connect(manager, &M::deleteGroupVoteResult, this, &GroupVoteBox::onDeleteGroupVoteResult);
        connect(manager, &M::logoutSucceed, this, &GroupTaskBox::onClosed);
    }
}

void GroupVoteBox::onCreateVoteResult(bool ok, QString group, QString requestId,
                                      unsigned long long pollId, QString info) {
    GroupTaskCreateForm *form = createForm();
    if (!form) return;
    form->setSubmitEnabled(true);
    // validString() guards the comparison: a form that has sent nothing has an empty requestId,
    // which an answer without an identifier would otherwise match.
    const bool ours = validString(requestId) && form->requestId() == requestId;
    if (!ok) {
        if (ours) form->showError(validString(info) ? info : lang(lng_orvo_error_server_error));
        return;
    }
    // A success for another group or an earlier request ends here without a message; only the
    // submit button has changed.
    if (group != groupName() || !ours) return;
    onCreateClosed();
    // The new poll is fetched by its id, and its record comes back through
    // onQueryGroupVoteResult().
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupVote(group, quint32(pollId));
    // The upload keys must be read before reset(), which readies the form for its next use. Each
    // location is filed under group, poll id and URL together, so the same URL in another poll has
    // its own entry.
    for (const GroupTaskCreateForm::UploadKey &upload : form->uploadKeys()) {
        Local::writeFileLocation(voteAttachmentLocalFileKeyFrom(group, quint32(pollId), upload.url),
                                 FileLocation(StorageFileUnknown, upload.localPath));
    }
    form->reset();
}

void GroupVoteBox::onQueryGroupVoteResult(bool ok, QString group, void *record, QString) {
    // The signal carries an untyped pointer; the first template argument names the wire type it is
    // taken as, and GroupVoteInfoFrom converts it into the window's own record.
    takeWireSingle<wire::MucVoteInfo, GroupVoteInfo>(ok, group, record, GroupVoteInfoFrom);
}

void GroupVoteBox::onQueryGroupVoteListResult(bool ok, QString group,
                                              QList<wire::MucVoteInfo *> *list, QString) {
    takeWireList<wire::MucVoteInfo, GroupVoteInfo>(ok, group, list, GroupVoteInfoFrom);
}

void GroupVoteBox::onSubmitGroupVoteResult(bool ok, QString group, unsigned long long pollId,
                                           QString info, int) {
    takeSubmit(ok, group, pollId, info);
}

void GroupVoteBox::onCloseGroupVoteResult(bool ok, QString group, unsigned long long pollId,
                                          QString info) {
    takeClose(ok, group, pollId, info);
}

void GroupVoteBox::onDeleteGroupVoteResult(bool ok, QString group, unsigned long long pollId,
                                           QString info) {
    takeDelete(ok, group, pollId, info);
}
