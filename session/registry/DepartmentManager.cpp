#include "session/registry/DepartmentManager.h"

#include "protocol/wire/search.pb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

namespace {

// Inserts id before the first sibling of greater priority, so equal priorities keep their
// arrival order.
void insertByPriority(QVector<quint64> &list, quint64 id, quint64 priority,
                      const QMap<quint64, DepartmentInfo> &byId) {
    int at = 0;
    for (; at < list.size(); ++at)
        if (byId.value(list.at(at)).priority > priority) break;
    list.insert(at, id);
}

void appendDescendants(const QMap<quint64, DepartmentInfo> &byId, quint64 id,
                       QVector<quint64> &order, QSet<quint64> &seen) {
    const QVector<quint64> children = byId.value(id).children;
    QVector<quint64> fresh;
    for (quint64 child : children) {
        if (seen.contains(child)) continue;
        seen.insert(child);
        order.append(child);
        fresh.append(child);
    }
    for (quint64 child : fresh) appendDescendants(byId, child, order, seen);
}

} // namespace

DepartmentManager *DepartmentManager::shareInstance() {
    static DepartmentManager *instance = new DepartmentManager();
    return instance;
}

void DepartmentManager::parseDepartmentFromProtocObj(
    const wire::PublicUserDepartmentResponse &answer) {
    QVector<DepartmentInfo> input;
    input.reserve(answer.department_size());
    for (const wire::Department &d : answer.department()) {
        DepartmentInfo info;
        info.id = d.departmentid();
        info.parentId = d.parentdepartmentid();
        info.name = QString::fromStdString(d.name());
        info.priority = d.priority();
        info.memberCount = d.count();
        info.isVirtual = d.is_virtual();
        input.append(info);
    }
    build(std::move(input));
}

void DepartmentManager::parseDepartmentFromJsonString(const QByteArray &json) {
    QVector<DepartmentInfo> input;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        // The format's numbers are 32-bit; a negative one widens as a signed value would.
        auto number = [&o](const char *key) {
            return quint64(qint64(o.value(QLatin1String(key)).toInt()));
        };
        DepartmentInfo info;
        info.id = number("department_id");
        info.parentId = number("parent_department_id");
        info.priority = number("priority");
        info.name = o.value(QLatin1String("name")).toString();
        info.memberCount = number("count");
        info.isVirtual = o.value(QLatin1String("is_virtual")).toBool();
        info.canShow = o.value(QLatin1String("can_show")).toBool();
        input.append(info);
    }
    build(std::move(input));
}

void DepartmentManager::build(QVector<DepartmentInfo> input) {
    QMap<quint64, DepartmentInfo> byId;
    QVector<quint64> arrival;
    for (DepartmentInfo &d : input) {
        if (d.id == 0) continue;
        d.children.clear();
        byId.insert(d.id, d);
        arrival.removeAll(d.id);
        arrival.append(d.id);
    }

    QVector<quint64> top;
    for (quint64 id : arrival) {
        const DepartmentInfo d = byId.value(id);
        if (d.parentId != 0 && d.parentId != d.id && byId.contains(d.parentId))
            insertByPriority(byId[d.parentId].children, id, d.priority, byId);
        else insertByPriority(top, id, d.priority, byId);
    }

    // The display order: the top list, then each top department's descendants, level by
    // level within each branch. Departments on a cycle of parents are never reached.
    QVector<quint64> order = top;
    QSet<quint64> seen(top.begin(), top.end());
    for (quint64 id : top) appendDescendants(byId, id, order, seen);

    bool first = false;
    {
        QMutexLocker locker(&_lock);
        _failures = 0;
        clearLocked();
        for (quint64 id : order) addLocked(byId.value(id));
        first = _firstLoad;
        _firstLoad = false;
    }
    if (first) emit firstLoadedDepartments();
    emit loadedDepartments();
}

void DepartmentManager::setDepartMemberCount(quint64 id, quint32 count) {
    QMutexLocker locker(&_lock);
    _counts.insert(id, count);
    const auto it = _index.constFind(id);
    if (it != _index.constEnd()) _departments[*it].memberCount = count;
    recountLocked();
}

void DepartmentManager::recountLocked() {
    _total = 0;
    for (const DepartmentInfo &d : qAsConst(_departments))
        if (d.parentId == 0) _total += _counts.value(d.id, 0);
}

void DepartmentManager::reset() {
    QMutexLocker locker(&_lock);
    clearLocked();
    _firstLoad = true;
}

void DepartmentManager::clear() {
    QMutexLocker locker(&_lock);
    clearLocked();
}

void DepartmentManager::clearLocked() {
    _departments.clear();
    _index.clear();
    _counts.clear();
    _total = 0;
}

void DepartmentManager::add(const DepartmentInfo &department) {
    QMutexLocker locker(&_lock);
    addLocked(department);
}

void DepartmentManager::addLocked(const DepartmentInfo &department) {
    if (department.id == 0) return;
    DepartmentInfo d = department;
    const auto count = _counts.constFind(d.id);
    if (count != _counts.constEnd()) d.memberCount = *count;
    const auto it = _index.constFind(d.id);
    if (it != _index.constEnd()) {
        _departments[*it] = d;
    } else {
        _index.insert(d.id, _departments.size());
        _departments.append(d);
    }
    recountLocked();
}

QVector<DepartmentInfo> DepartmentManager::departments() const {
    QMutexLocker locker(&_lock);
    return _departments;
}

QString DepartmentManager::departmentNameByID(quint64 id) const {
    QMutexLocker locker(&_lock);
    const auto it = _index.constFind(id);
    return it == _index.constEnd() ? QString() : _departments.at(*it).name;
}

quint64 DepartmentManager::countByID(quint64 id) const {
    QMutexLocker locker(&_lock);
    return _counts.value(id, 0);
}

quint64 DepartmentManager::allCount() const {
    QMutexLocker locker(&_lock);
    return _total;
}

QVector<quint64> DepartmentManager::travelDependent(quint64 id,
                                                    const QVector<quint64> &stop) const {
    QMutexLocker locker(&_lock);
    QVector<quint64> path;
    quint64 current = id;
    for (;;) {
        const auto it = _index.constFind(current);
        if (it == _index.constEnd() || stop.contains(current) || path.contains(current)) break;
        path.prepend(current);
        current = _departments.at(*it).parentId;
    }
    return path;
}

QVector<quint64> DepartmentManager::travelDependentToShow(quint64 id, bool &found) const {
    QMutexLocker locker(&_lock);
    QVector<quint64> path;
    quint64 current = id;
    for (;;) {
        const auto it = _index.constFind(current);
        if (it == _index.constEnd() || path.contains(current)) break;
        path.prepend(current);
        const DepartmentInfo &d = _departments.at(*it);
        if (d.canShow) {
            found = true;
            break;
        }
        current = d.parentId;
    }
    return path;
}

void DepartmentManager::requestFailed() {
    qint32 failures = 0;
    {
        QMutexLocker locker(&_lock);
        failures = ++_failures;
    }
    emit loadedDepartmentsFailed(failures);
}
