#pragma once

// The category chooser's rows (boxes/CloudCategoryRows.h) made of the shared-files screen's own
// category rows and model (main/overview/overviewtypecategory.h), so that the chooser lists,
// paints and hit-tests the categories as the screen's column does.
//
// User-interface thread only.

#include "boxes/CloudCategoryRows.h"

class OverviewCategoryRows : public CloudCategoryRows {
public:
    CloudCategoryRow *makeRow(const QPixmap &icon, const QString &name, quint64 id,
                              quint64 count) const override;
    std::unique_ptr<CloudCategoryRowModel> makeModel() const override;
};
