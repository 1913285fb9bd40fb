#include "boxes/DirectoryRows.h"

#include "lang/lang.h"
#include "main/dialogs/organizationnodes.h"
#include "session/registry/DepartmentManager.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

void addDirectoryDepartments(OrganizationShowList &show) {
    for (const DepartmentInfo &info : DepartmentManager::shareInstance()->departments()) {
        if (show.contains(OrganizationShowList::departmentKey(info.id))) continue;
        auto *node =
            new OrganizationInnerOrgnization(info.parentId, info.id, info.name, info.memberCount);
        if (!show.addNewOrganization(node)) delete node;
    }
    show.printTree();
    show.showTopLevel();
}

void endDirectoryPage(OrganizationShowList &show, quint64 departmentId, quint64 count) {
    OrganizationInnerOrgnization *dep = show.department(departmentId);
    if (!dep) return;
    const bool more = count >= OrganizationShowList::kPageLength;
    dep->setHasCloudMember(more);
    if (more || quint64(dep->loadedUserCount()) >= OrganizationShowList::kPageLength) {
        show.addTips(new OrganizationInnerTips(
            departmentId, more ? lang(lng_public_load_more) : lang(lng_public_load_finished)));
    }
}

void failDirectoryPage(OrganizationShowList &show, quint64 departmentId) {
    OrganizationInnerOrgnization *dep = show.department(departmentId);
    if (!dep) return;
    dep->setHasCloudMember(true);
    if (show.contains(OrganizationShowList::tipsKey(departmentId)))
        show.addTips(new OrganizationInnerTips(departmentId, lang(lng_public_load_more)));
}

bool directoryRequestDepartment(const QHash<quint64, QString> &requests, const QString &requestId,
                                quint64 &departmentId) {
    for (auto it = requests.cbegin(); it != requests.cend(); ++it) {
        if (it.value() == requestId) {
            departmentId = it.key();
            return true;
        }
    }
    return false;
}

bool paintDirectoryRowBack(Painter &p, const OrganizationShowList &show,
                           const OrganizationInnerNode *node, const ListViewRow *row,
                           bool hovered) {
    const QRect fill(0, 1, row->width(), row->height() - 1);
    // The style's hover and selection colours of these rows are white: the chat list's
    // hover colour keeps them visible.
    if (hovered && node->showHover()) p.fillRect(fill, st::dlgHoverBG->brush);
    if (node->nodeType() != OrganizationInnerNode::Tips) return true;
    OrganizationInnerOrgnization *dep =
        show.department(static_cast<const OrganizationInnerTips *>(node)->organizationID());
    if (!dep) return false;
    if (hovered && dep->hasCloudMember()) p.fillRect(fill, st::contactsBgOver->brush);
    p.setFont(st::noContactsFont);
    p.setPen(st::noContactsColor);
    return true;
}

int directoryRowLeft(const OrganizationInnerNode *node) {
    return int(st::publicPeerBoxPeerMarginLeft) +
           int(st::publicPeerBoxPeerDeepSkip) * qMax(0, node->deep());
}

bool directoryTipsLoadMore(const OrganizationShowList &show, const OrganizationInnerNode *node) {
    OrganizationInnerOrgnization *dep =
        show.department(static_cast<const OrganizationInnerTips *>(node)->organizationID());
    return dep && dep->hasCloudMember();
}

void paintDirectoryStatus(Painter &p, const QRect &clip, int width, const QString &text) {
    p.fillRect(clip, st::white->brush);
    if (text.isEmpty()) return;
    p.setFont(st::noContactsFont);
    p.setPen(st::noContactsColor);
    p.drawText(QRect(0, 0, width, int(st::noContactsHeight)), Qt::AlignCenter, text);
}

QRect directoryListArea(int width, int height, const QString &status) {
    // The status band stays readable above the rows while it has something to say.
    const int band = status.isEmpty() ? 0 : int(st::noContactsHeight);
    return QRect(0, band, width, qMax(0, height - band));
}
