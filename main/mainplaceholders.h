#pragma once

// The main content's pages as this layer builds them: the chat-list column (DialogsWidget), the
// chat screen (MainHistoryScreen over HistoryWidget), the top bar (TopBarWidget), the topic side
// panel (SideBarWidget), the profile pages (ProfileWidget) and the shared-files overview
// (OverviewWidget). A peer of none of the kinds the profile pages show (ProfileWidget::hasPageFor)
// gets a page that names it (also as its top-bar title) and says it cannot be shown; it slides
// as the profile pages do. The group poll and review windows are built above this layer, and
// the program registers them over these pages (program/ContentGroupWindows.h); without them,
// asking for one says so in the log. That page's line is not in the language table: every peer
// the program makes is of a kind the profile pages show.
//
// User-interface thread only.

#include "main/mainpages.h"

class MainPlaceholderPages : public MainPages {
public:
    MainDialogs *createDialogs(MainWidget *parent) override;
    MainHistory *createHistory(MainWidget *parent) override;
    MainTopBar *createTopBar(MainWidget *parent) override;
    MainSideBar *createSideBar(MainWidget *parent) override;
    MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) override;
    MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer, MediaOverviewType type,
                                 int64 category) override;
    MainGroupWindow *createGroupVote(const QString &group, uint64 pollId) override;
    MainGroupWindow *createGroupReview(const QString &group, uint64 reviewId) override;
};

// Paints the chat background into `rect` of the widget as every view over it does: the
// content's cached picture when it is ready, else the picture itself, tiled or covering.
void paintChatBackground(QPainter &p, MainWidget *content, const QRect &rect);
