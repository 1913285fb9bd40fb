#pragma once

// The organisation's department tree for the signed-in account, rebuilt in memory from
// every answer of the department directory query; nothing is stored.
//
// Departments are keyed by their full 64-bit id. Readers get copies (departments() and the
// lookups), so a rebuild never frees what a reader holds. Every operation locks; the signals
// are emitted after the lock is released, so their handlers may call back in.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

namespace wire {
class PublicUserDepartmentResponse;
}

struct DepartmentInfo {
    quint64 id = 0;       // 0 is never a department
    quint64 parentId = 0; // 0 at the top
    QString name;
    quint64 priority = 0;      // the smaller comes first among siblings
    QVector<quint64> children; // in display order
    quint64 memberCount = 0;
    bool isVirtual = false;
    bool canShow = false; // may start a path of travelDependentToShow
};

class DepartmentManager : public QObject {
    Q_OBJECT

public:
    // The process-wide directory, created on first use (exactly once) and never destroyed.
    static DepartmentManager *shareInstance();

    DepartmentManager() = default;

    // Rebuild the tree from an answer: departments with id 0 are dropped, a repeated id keeps
    // the last record, siblings sort by priority (equal priorities keep arrival order), a
    // department whose parent the answer lacks goes to the top, and departments whose parent
    // chain never reaches the top are left out. The JSON form is an array of objects with
    // "department_id", "parent_department_id", "priority", "name", "count", "is_virtual" and
    // "can_show"; anything but an array builds an empty tree.
    void parseDepartmentFromProtocObj(const wire::PublicUserDepartmentResponse &answer);
    void parseDepartmentFromJsonString(const QByteArray &json);

    // The member count of a department; the organisation total is the sum of the latest
    // counts of the departments at the top (parent id 0). A count for an id not yet known is
    // kept for a later add().
    void setDepartMemberCount(quint64 id, quint32 count);

    // clear(), then the next build announces itself as the first again.
    void reset();
    // Drops every department, name and count.
    void clear();
    // Takes a department in (appended to the display order unless its id is already there,
    // which then replaces the record in place).
    void add(const DepartmentInfo &department);

    QVector<DepartmentInfo> departments() const;
    QString departmentNameByID(quint64 id) const;
    quint64 countByID(quint64 id) const;
    quint64 allCount() const;

    // The ids from the topmost known ancestor down to id; the walk stops at an unknown id,
    // at an id of stop (left out) and at a cycle.
    QVector<quint64> travelDependent(quint64 id, const QVector<quint64> &stop = {}) const;
    // The same walk, ended (found = true) by the first department that may be shown; found is
    // left as it was when the walk ends otherwise.
    QVector<quint64> travelDependentToShow(quint64 id, bool &found) const;

    // Nothing to do: the tree arrives with the answers of the directory query.
    void requestDepartment() {}
    // Counts a failed query and reports the failures since the last build.
    void requestFailed();

signals:
    void loadedDepartments();
    void firstLoadedDepartments();
    void loadedDepartmentsFailed(qint32 count);

private:
    void build(QVector<DepartmentInfo> input);
    void addLocked(const DepartmentInfo &department);
    void clearLocked();
    void recountLocked();

    mutable QMutex _lock;
    bool _firstLoad = true;
    QVector<DepartmentInfo> _departments; // display order
    QMap<quint64, int> _index;            // id -> position in _departments
    QMap<quint64, quint64> _counts;
    quint64 _total = 0;
    qint32 _failures = 0;
};
