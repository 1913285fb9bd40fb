#pragma once

// Asks for a new name of a cloud category and has the server rename it; the done callback
// gets the name sent and the category's id. The field starts with the old name, selected. See
// boxes/CloudCategoryNameBox.h.

#include "boxes/CloudCategoryNameBox.h"

class RenameOrvoCloudCategoryBox : public CloudCategoryNameBox {
    Q_OBJECT

public:
    RenameOrvoCloudCategoryBox(const QString &oldName, quint64 categoryId, NameCheck nameCheck,
                               Done done);

public slots:
    void onModifyCategory(bool ok, quint64 id, QString text);

protected:
    QString sendRequest(const QString &name) override;
    void showDone() override;

private:
    QString _oldName;
};
