#pragma once

// What the organisation picker (boxes/OrganizationPeerInner.h) and the member picker's page of
// public users (boxes/PublicUserSelectListView.h) do alike with their department tree: build
// it from the known departments, close or reopen a department's page of people with its
// paging row, find the department a request id was asked for, and paint and point at the rows
// and at the status band above them.
//
// User-interface thread only.

#include "main/dialogs/organizationshowlist.h"

#include <QHash>
#include <QRect>
#include <QString>

class ListViewRow;
class OrganizationInnerNode;
class Painter;

// Adds a department row for each known department not in the tree yet and shows the top level.
void addDirectoryDepartments(OrganizationShowList &show);
// A page of `count` people of the department arrived: more may follow when the page was full;
// the paging row says so, or "Finished" once the department has a full page loaded.
void endDirectoryPage(OrganizationShowList &show, quint64 departmentId, quint64 count);
// A page of the department failed or went unanswered: it may be asked again, and its paging
// row (where it has one) offers that.
void failDirectoryPage(OrganizationShowList &show, quint64 departmentId);
// The department whose recorded page is `requestId`; false when none.
bool directoryRequestDepartment(const QHash<quint64, QString> &requests, const QString &requestId,
                                quint64 &departmentId);

// The row's background (hover; a paging row's font and pen); false for a paging row whose
// department is gone, which paints nothing.
bool paintDirectoryRowBack(Painter &p, const OrganizationShowList &show,
                           const OrganizationInnerNode *node, const ListViewRow *row, bool hovered);
// Where a row's content starts, by its depth in the tree.
int directoryRowLeft(const OrganizationInnerNode *node);
// Whether a click on the paging row `node` would load more.
bool directoryTipsLoadMore(const OrganizationShowList &show, const OrganizationInnerNode *node);
// The status band's text over a white page.
void paintDirectoryStatus(Painter &p, const QRect &clip, int width, const QString &text);
// The list's place below the status band (no band while there is no text).
QRect directoryListArea(int width, int height, const QString &status);
