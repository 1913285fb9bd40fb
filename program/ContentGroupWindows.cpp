/*
 * Registers itself as the provider of the content's pages and installs its own panes for the group
 * poll and review windows; the destructor undoes both. Polls and reviews get a new window here,
 * while the remaining pages are requested from _fallback. The windows find their panes through the
 * process-wide GroupTaskPanes and not through this object.
 */
#include "program/ContentGroupWindows.h"

#include "boxes/CreateReviewWidget.h"
#include "boxes/CreateVoteWidget.h"
#include "boxes/GroupReviewBox.h"
#include "boxes/GroupReviewInfoWidget.h"
#include "boxes/GroupVoteBox.h"
#include "boxes/GroupVoteInfoWidget.h"

ContentGroupWindows::ContentGroupWindows()
    : _before(setMainPages(nullptr)), _fallback(mainPages()) {
    setMainPages(this);
    // Starts from a copy of the current panes, so whatever is not assigned below stays as it was.
    // The lambdas capture nothing and so do not depend on this object's lifetime.
    GroupTaskPanes panes = groupTaskPanes();
    panes.voteDetail = [](GroupTaskBox *window) { return new GroupVoteInfoWidget(window); };
    panes.voteForm = [](GroupTaskBox *window) { return new CreateVoteWidget(window); };
    panes.reviewDetail = [](GroupTaskBox *window) { return new GroupReviewInfoWidget(window); };
    panes.reviewForm = [](GroupTaskBox *window) { return new CreateReviewWidget(window); };
    _panesBefore = setGroupTaskPanes(panes);
}

ContentGroupWindows::~ContentGroupWindows() {
    setGroupTaskPanes(_panesBefore);
    // Pages registered by someone else in the meantime stay in place.
    if (mainPages() == this) setMainPages(_before);
}

MainDialogs *ContentGroupWindows::createDialogs(MainWidget *parent) {
    return _fallback->createDialogs(parent);
}

MainHistory *ContentGroupWindows::createHistory(MainWidget *parent) {
    return _fallback->createHistory(parent);
}

MainTopBar *ContentGroupWindows::createTopBar(MainWidget *parent) {
    return _fallback->createTopBar(parent);
}

MainSideBar *ContentGroupWindows::createSideBar(MainWidget *parent) {
    return _fallback->createSideBar(parent);
}

MainProfile *ContentGroupWindows::createProfile(MainWidget *parent, Xmpp::Peer *peer,
                                                bool fromRequest) {
    return _fallback->createProfile(parent, peer, fromRequest);
}

MainOverview *ContentGroupWindows::createOverview(MainWidget *parent, Xmpp::Peer *peer,
                                                  MediaOverviewType type, int64 category) {
    return _fallback->createOverview(parent, peer, type, category);
}

MainGroupWindow *ContentGroupWindows::createGroupVote(const QString &group, uint64 pollId) {
    return new GroupVoteBox(group, pollId);
}

MainGroupWindow *ContentGroupWindows::createGroupReview(const QString &group, uint64 reviewId) {
    return new GroupReviewBox(group, reviewId);
}
