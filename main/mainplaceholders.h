#pragma once

// The main content's pages: the real chat-list column (DialogsWidget), chat screen
// (MainHistoryScreen over HistoryWidget), top bar (TopBarWidget) and topic side panel
// (SideBarWidget), and stand-ins for the pages not built yet: profile and overview pages that
// name their peer (also as their top-bar title) and say what is missing. They slide as the real
// pages will, so navigation can be followed. There is no poll or review window: asking for one says
// so in the log. The lines are not in the language table: they go when the real pages come.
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
