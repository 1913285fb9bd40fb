#include "session/registry/DepartmentManager.h"

#include "protocol/wire/search.pb.h"

#include <QtTest/QtTest>

namespace {

struct Dep {
    quint64 id, parent, priority;
    const char *name;
};

wire::PublicUserDepartmentResponse answer(std::initializer_list<Dep> deps) {
    wire::PublicUserDepartmentResponse r;
    for (const Dep &d : deps) {
        wire::Department *w = r.add_department();
        w->set_departmentid(d.id);
        w->set_parentdepartmentid(d.parent);
        w->set_priority(d.priority);
        w->set_name(d.name);
        w->set_count(0);
    }
    return r;
}

QStringList names(const DepartmentManager &m) {
    QStringList out;
    for (const DepartmentInfo &d : m.departments()) out << d.name;
    return out;
}

} // namespace

class TestDepartments : public QObject {
    Q_OBJECT

private slots:
    void displayOrder_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("order");
        auto row = [](const char *name, const char *json, QStringList order) {
            QTest::newRow(name) << QByteArray(json) << order;
        };
        const char *abc = R"([{"department_id":1,"parent_department_id":0,"priority":2,"name":"A"},
                              {"department_id":2,"parent_department_id":0,"priority":1,"name":"B"},
                              {"department_id":3,"parent_department_id":1,"priority":0,"name":"C"}])";
        row("siblings by priority, then descendants", abc, {"B", "A", "C"});
        row("equal priorities keep arrival order",
            R"([{"department_id":5,"priority":1,"name":"X"},{"department_id":4,"priority":1,"name":"Y"},
                {"department_id":6,"priority":0,"name":"Z"}])",
            {"Z", "X", "Y"});
        row("children before grandchildren, branch by branch",
            R"([{"department_id":1,"name":"A"},{"department_id":2,"parent_department_id":1,"name":"B"},
                {"department_id":3,"parent_department_id":1,"name":"C"},
                {"department_id":5,"parent_department_id":3,"name":"E"},
                {"department_id":4,"parent_department_id":2,"name":"D"}])",
            {"A", "B", "C", "D", "E"});
        row("missing parent: at the top; id 0 dropped; repeated id keeps the last",
            R"([{"department_id":7,"parent_department_id":99,"name":"orphan"},{"department_id":0,"name":"zero"},
                {"department_id":8,"name":"old"},{"department_id":8,"name":"new"}])",
            {"orphan", "new"});
        row("a cycle of parents is never reached",
            R"([{"department_id":1,"parent_department_id":2,"name":"P"},{"department_id":2,"parent_department_id":1,"name":"Q"},
                {"department_id":3,"name":"R"}])",
            {"R"});
        row("not an array", R"({"department_id":1,"name":"A"})", {});
    }
    void displayOrder() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, order);
        DepartmentManager m;
        QSignalSpy loaded(&m, &DepartmentManager::loadedDepartments);
        m.parseDepartmentFromJsonString(json);
        QCOMPARE(names(m), order);
        QCOMPARE(loaded.count(), 1);
    }

    void protobufAnswerAndLookups() {
        DepartmentManager m;
        m.parseDepartmentFromProtocObj(answer({{1, 0, 2, "A"}, {2, 0, 1, "B"}, {3, 1, 0, "C"}}));
        QCOMPARE(names(m), (QStringList{"B", "A", "C"}));
        QCOMPARE(m.departments().at(1).children, (QVector<quint64>{3}));
        QCOMPARE(m.departmentNameByID(3), QString("C"));
        QCOMPARE(m.departmentNameByID(42), QString());
        QCOMPARE(m.countByID(1), quint64(0));
        QCOMPARE(m.travelDependent(3), (QVector<quint64>{1, 3}));
        QCOMPARE(m.travelDependent(3, {1}), (QVector<quint64>{3}));
        bool found = false;
        QCOMPARE(m.travelDependentToShow(3, found), (QVector<quint64>{1, 3}));
        QVERIFY(!found);
    }

    // Ids that share their low 32 bits are different departments.
    void fullWidthIds() {
        DepartmentManager m;
        const quint64 high = (quint64(1) << 32) | 5;
        m.parseDepartmentFromProtocObj(answer({{5, 0, 0, "low"}, {high, 5, 0, "high"}}));
        QCOMPARE(names(m), (QStringList{"low", "high"}));
        QCOMPARE(m.departmentNameByID(high), QString("high"));
        QCOMPARE(m.travelDependent(high), (QVector<quint64>{5, high}));
    }

    void showablePath() {
        DepartmentManager m;
        m.parseDepartmentFromJsonString(R"([{"department_id":1,"name":"A"},
            {"department_id":2,"parent_department_id":1,"name":"B","can_show":true},
            {"department_id":3,"parent_department_id":2,"name":"C"}])");
        bool found = false;
        QCOMPARE(m.travelDependentToShow(3, found), (QVector<quint64>{2, 3}));
        QVERIFY(found);
    }

    void totals() {
        DepartmentManager m;
        m.parseDepartmentFromProtocObj(answer({{1, 0, 0, "A"}, {2, 0, 0, "B"}, {3, 1, 0, "C"}}));
        m.setDepartMemberCount(1, 10);
        m.setDepartMemberCount(2, 5);
        QCOMPARE(m.allCount(), quint64(15));
        m.setDepartMemberCount(1, 7);
        QCOMPARE(m.allCount(), quint64(12));
        m.setDepartMemberCount(3, 100);
        QCOMPARE(m.allCount(), quint64(12));
        QCOMPARE(m.countByID(3), quint64(100));
        // A count that arrives before its department: no underflow, applied once it comes.
        m.setDepartMemberCount(9, 4);
        QCOMPARE(m.allCount(), quint64(12));
        m.add(DepartmentInfo{9, 0, "late", 0, {}, 0, false, false});
        QCOMPARE(m.allCount(), quint64(16));
        QCOMPARE(m.departments().last().memberCount, quint64(4));
        // Each build starts the counts afresh.
        m.parseDepartmentFromProtocObj(answer({{1, 0, 0, "A"}}));
        QCOMPARE(m.allCount(), quint64(0));
        QCOMPARE(m.countByID(1), quint64(0));
    }

    void firstLoadOncePerReset() {
        DepartmentManager m;
        QStringList seen;
        connect(&m, &DepartmentManager::firstLoadedDepartments, [&] { seen << "first"; });
        // Handlers may call back into the directory: the signals come after the lock.
        connect(&m, &DepartmentManager::loadedDepartments,
                [&] { seen << "loaded:" + QString::number(m.departments().size()); });
        m.parseDepartmentFromJsonString(R"([{"department_id":1,"name":"A"}])");
        m.parseDepartmentFromJsonString("[]");
        m.reset();
        QVERIFY(m.departments().isEmpty());
        m.parseDepartmentFromJsonString("[]");
        QCOMPARE(seen, (QStringList{"first", "loaded:1", "loaded:0", "first", "loaded:0"}));
    }

    void failures() {
        DepartmentManager m;
        QSignalSpy failed(&m, &DepartmentManager::loadedDepartmentsFailed);
        m.requestFailed();
        m.requestFailed();
        m.parseDepartmentFromJsonString("[]");
        m.requestFailed();
        QCOMPARE(failed.count(), 3);
        QCOMPARE(failed.at(1).at(0).toInt(), 2);
        QCOMPARE(failed.at(2).at(0).toInt(), 1);
    }

    // A copy handed out survives the next build.
    void copiesOutliveRebuilds() {
        DepartmentManager m;
        m.parseDepartmentFromJsonString(R"([{"department_id":1,"name":"A"}])");
        const QVector<DepartmentInfo> held = m.departments();
        m.parseDepartmentFromJsonString(R"([{"department_id":2,"name":"B"}])");
        QCOMPARE(held.first().name, QString("A"));
    }

    // Every caller reaches the one directory: what one caller loads, the next one sees.
    void sharedInstanceIsOne() {
        DepartmentManager *shared = DepartmentManager::shareInstance();
        QVERIFY(shared);
        shared->parseDepartmentFromJsonString(R"([{"department_id":1,"name":"A"}])");
        QCOMPARE(names(*DepartmentManager::shareInstance()), QStringList{"A"});
        DepartmentManager::shareInstance()->reset();
        QVERIFY(shared->departments().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestDepartments)
#include "tst_departments.moc"
