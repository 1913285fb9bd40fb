#pragma once

// The pages of the signed-in content that the composition makes itself: the group poll and
// review windows (boxes/GroupVoteBox.h, boxes/GroupReviewBox.h) with the panes built so far
// (the details and the create forms). Every other page goes on to
// the pages that were registered before (or the content's placeholders), so that this
// registration adds to them instead of replacing them.
//
// User-interface thread only.

#include "boxes/GroupTaskPanes.h"
#include "main/mainpages.h"

class ContentGroupWindows : public MainPages {
public:
    ContentGroupWindows();
    ~ContentGroupWindows() override;
    ContentGroupWindows(const ContentGroupWindows &) = delete;
    ContentGroupWindows &operator=(const ContentGroupWindows &) = delete;

    MainDialogs *createDialogs(MainWidget *parent) override;
    MainHistory *createHistory(MainWidget *parent) override;
    MainTopBar *createTopBar(MainWidget *parent) override;
    MainSideBar *createSideBar(MainWidget *parent) override;
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override;
    MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type,
                                 int64 category) override;
    MainGroupWindow *createGroupVote(const QString &group, uint64 pollId) override;
    MainGroupWindow *createGroupReview(const QString &group, uint64 reviewId) override;

private:
    MainPages *_before;   // registered before, or null
    MainPages *_fallback; // what the content used before: _before or its placeholders
    GroupTaskPanes _panesBefore;
};
