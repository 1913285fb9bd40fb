#include "boxes/CloudCategoryRows.h"

namespace {
const CloudCategoryRows *registered = nullptr;
} // namespace

const CloudCategoryRows *cloudCategoryRows() { return registered; }

const CloudCategoryRows *setCloudCategoryRows(const CloudCategoryRows *rows) {
    const CloudCategoryRows *old = registered;
    registered = rows;
    return old;
}
