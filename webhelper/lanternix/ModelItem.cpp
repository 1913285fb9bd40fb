#include "webhelper/lanternix/ModelItem.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>

// Off by default: standard error is for what a person should see.
Q_LOGGING_CATEGORY(lanternixDownloadItems, "lanternix.downloads", QtInfoMsg)

ModelItemBase::~ModelItemBase() { qCDebug(lanternixDownloadItems, "~ModelItemBase"); }

int ModelItemBase::rowFor(quint64 value) const {
    // Most items come in order and go last.
    if (_items.isEmpty() || _items.last()->sortValue() >= value) return _items.size();
    int row = 0;
    while (row < _items.size() && _items[row]->sortValue() >= value) ++row;
    return row;
}

int ModelItemBase::append(ModelItemBase *item) {
    item->setParent(this);
    const int row = rowFor(item->sortValue());
    _items.insert(row, item);
    return row;
}

int ModelItemBase::prepend(ModelItemBase *item) {
    item->setParent(this);
    _items.prepend(item);
    return 0;
}

ModelItemBase *ModelItemBase::takeAt(int row) {
    if (row < 0 || row >= _items.size()) return nullptr;
    ModelItemBase *item = _items.takeAt(row);
    item->setParent(nullptr);
    return item;
}

bool ModelItemBase::isLastChild(const ModelItemBase *item) const {
    return !_items.isEmpty() && _items.last() == item;
}

quint64 ModelItemDate::dayOf(quint64 moment, const QTimeZone &zone, quint64 *sameDayUntil) {
    const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(moment), zone).date();
    // A moment of the first day of the epoch east of Greenwich starts before the epoch.
    const auto midnight = [&zone](const QDate &day) {
        return quint64(qMax<qint64>(0, QDateTime(day, QTime(0, 0), zone).toMSecsSinceEpoch()));
    };
    const quint64 start = midnight(date);
    // Every local day lasts at least 23 hours: a moment before that is of the same day, one
    // after it is looked up afresh (saving a conversion per day).
    if (sameDayUntil) *sameDayUntil = start + 23 * 3600 * 1000;
    return start;
}
