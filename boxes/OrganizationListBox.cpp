/*
 * Lets the user pick one department and hands it to the caller, at once or after the server has
 * stored it. onSubmit reads the selection from the tree; in server mode it records the request in
 * _pending, and onSetDepartmentIDResult finishes the job when the matching answer arrives. The
 * tree fills the space between title and footer.
 */
#include "boxes/OrganizationListBox.h"

#include "boxes/OrganizationListBoxFoot.h"
#include "boxes/OrganizationListView.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QSet>
#include <QStringList>

#include <utility>

OrganizationListBox::OrganizationListBox(Done done, submitType type, int width)
    : AbstractBox(width),
      _tree(new OrganizationListView(this, nullptr)),
      _listTop(int(st::boxTitleHeight)),
      _title(lang(lng_organization_box_title)),
      _footer(new OrganizationListBoxFoot(this, lang(lng_box_ok), lang(lng_cancel))),
      _type(type),
      _done(std::move(done)) {
    setBlueTitle(true);
    setMaxHeight(int(st::boxMaxListHeight));
    connect(_footer->cancelButton, &BoxButton::clicked, this, &AbstractBox::onClose);
    connect(_footer->submitButton, &BoxButton::clicked, this, &OrganizationListBox::onSubmit);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::setDepartmentIDResult, this,
                &OrganizationListBox::onSetDepartmentIDResult);
        connect(manager, &Xmpp::XmppManager::serverForbiddenEditUserBasicinfoChange, this,
                &OrganizationListBox::onForbiddenChange);
    }
    _tree->move(0, _listTop);
    _footer->move(0, height() - _footer->height());
    // This comes last, once both children exist and have a place: showAll, hideAll and resizeEvent
    // use them unchecked.
    prepare();
}

// An item C under B under A gives "A - B - C". The root, id 0, adds no name, so it and a null item
// give an empty path.
QString OrganizationListBox::pathOf(OrganizationItem *item) const {
    QStringList names;
    QSet<quint64> seen; // a parent loop ends the walk
    for (OrganizationItem *at = item; at && at->nodeID() != 0 && !seen.contains(at->nodeID());
         at = _tree->nodeByID(at->parentID())) {
        seen.insert(at->nodeID());
        names.prepend(at->name());
    }
    return names.join(QStringLiteral(" - "));
}

void OrganizationListBox::onSubmit() {
    QVector<OrganizationItem *> selected;
    _tree->fillSelected(selected);
    OrganizationItem *item = selected.value(0);
    if (!item) return;
    if (_type == SubmitServer) {
        // In server mode the root closes the box with no request and no call of _done; in local
        // mode it is handed over with id 0 and an empty path.
        if (item->nodeID() == 0) {
            onClose();
            return;
        }
        Xmpp::XmppManager *manager = Xmpp::manager();
        _pending = manager ? manager->setDepartmentID(item->nodeID()) : QString();
        return;
    }
    if (_done) _done(item->nodeID(), item->name(), pathOf(item));
}

// A failed answer changes nothing and the box stays open. In local mode _pending stays empty, so
// answers to requests made elsewhere are ignored.
void OrganizationListBox::onSetDepartmentIDResult(bool ok, unsigned long long departmentId,
                                                  QString info) {
    if (!ok || _pending.isEmpty() || info != _pending) return;
    OrganizationItem *item = _tree->nodeByID(departmentId);
    if (!item) return;
    // Cleared before _done runs, so a repeat of the same answer stops at the empty test above.
    _pending.clear();
    if (_done) _done(item->nodeID(), item->name(), pathOf(item));
    onClose();
}

void OrganizationListBox::onForbiddenChange(bool forbidden) {
    if (forbidden && _type == SubmitServer) onClose();
}

void OrganizationListBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title, _secondTitle);
}

void OrganizationListBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    // qMax keeps the tree's height from going negative when the box is lower than title and footer
    // together.
    _tree->setGeometry(0, _listTop, width(), qMax(0, height() - _listTop - _footer->height()));
    _footer->setGeometry(0, height() - _footer->height(), width(), _footer->height());
}

void OrganizationListBox::hideAll() {
    _tree->hide();
    _footer->hide();
    AbstractBox::hideAll();
}

void OrganizationListBox::showAll() {
    _tree->show();
    _footer->show();
    AbstractBox::showAll();
}
