#pragma once

// The own department group: the one-field editor whose OK stores the trimmed text (at most 48
// UTF-16 units, an empty one too) on the server and closes on that request's success. A
// failure carries no request id: the box knows its own by the group text it sent, and shows
// "Set alias failed, please try again later". A second OK makes the first answer stale.
//
// User-interface thread only.

#include "boxes/PropertySetBox.h"

#include <QString>
#include <functional>

class SetDepartmentGroupBox : public PropertySetBox {
    Q_OBJECT

public:
    static constexpr int kGroupLimit = 48;
    using Done = std::function<void(QString)>;

    SetDepartmentGroupBox(const QString &departmentGroup, Done done);

    const QString &pendingRequest() const { return _pending; }

public slots:
    void onSetDepartmentGroupResult(bool ok, QString departmentGroup, QString info);
    void onForbiddenChange(bool forbidden);

protected:
    bool submitText(const QString &text) override;

private:
    Done _done;
    QString _pending;
    QString _pendingGroup;
};
