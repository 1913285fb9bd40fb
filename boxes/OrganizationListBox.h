#pragma once

// The department choice box: the department tree under a blue title, OK and Cancel below.
// SubmitLocal hands the chosen department (id, name, path "A - B - C") to the caller and stays
// open; SubmitServer first stores it on the server as the own department and hands it over
// on that request's success, then closes. Only the latest request's answer counts.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QString>
#include <functional>

class OrganizationItem;
class OrganizationListBoxFoot;
class OrganizationListView;

class OrganizationListBox : public AbstractBox {
    Q_OBJECT

public:
    enum submitType { SubmitLocal = 0, SubmitServer = 1 };
    using Done = std::function<void(quint64, QString, QString)>;

    OrganizationListBox(Done done, submitType type, int width);

    void setTitle(const QString &title) { _title = title; }
    // The names from the top-most ancestor down to the item, each followed by " - " but the
    // last.
    QString pathOf(OrganizationItem *item) const;

    OrganizationListView *tree() const { return _tree; }
    OrganizationListBoxFoot *footer() const { return _footer; }
    const QString &pendingRequest() const { return _pending; }

public slots:
    void onSubmit();
    void onSetDepartmentIDResult(bool ok, unsigned long long departmentId, QString info);
    void onForbiddenChange(bool forbidden);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    OrganizationListView *_tree;
    int _listTop;
    QString _title;
    QString _secondTitle;
    OrganizationListBoxFoot *_footer;
    submitType _type;
    Done _done;
    QString _pending;
};
