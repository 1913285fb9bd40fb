#pragma once

// Asks for the name of a new cloud category and has the server create it under no parent
// (all 64 bits set); the done callback gets the name sent and the new id. See
// boxes/CloudCategoryNameBox.h.

#include "boxes/CloudCategoryNameBox.h"

class CreateOrvoCloudCategoryBox : public CloudCategoryNameBox {
    Q_OBJECT

public:
    // The parent id of a category at the top.
    static constexpr quint64 kNoParent = ~quint64(0);

    CreateOrvoCloudCategoryBox(NameCheck nameCheck, Done done);

public slots:
    void onCreateCategory(bool ok, quint64 id, QString text);

protected:
    QString sendRequest(const QString &name) override;
    void showDone() override;
};
