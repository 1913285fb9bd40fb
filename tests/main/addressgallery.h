#pragma once

// The address-book page of the chat-list gallery: the organisation address book in a
// 350-pixel column over a directory of its own, answered at once by a session whose requests
// the page reads back: three departments (Sales with 650 people and Field under it, Support),
// three people at the top. A click on a department spreads it; "Load more" pages in 300 more;
// text typed into the field above searches the people by name.
//
//   main_dialogsgallery --address [--spread] [--shot <file.png>] [--filter <text>]
//
// With --spread, Sales is spread at the start and the list scrolled to its "Load more" row,
// and its later pages are answered 1.5 s after they are asked.
// It reports on standard output, a line each: "geometry list x y w h" (the rows' area on the
// screen), "tips <department> <text> <y>" (the tips row's top in the rows' area, -1 when not
// shown) after each change, "ready" once shown, and "chosen <peer>" for each choice.

#include "main/dialogs/addressinner.h"
#include "protocol/wire/search.pb.h"
#include "session/registry/DepartmentManager.h"
#include "support/SessionFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

namespace AddressGallery {

inline void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct Person {
    QString name, nick;
    quint64 department;
};

// The directory: who is in which department, answered page by page.
class Directory {
public:
    Directory() {
        const char *first[] = {"Anna", "Boris", "Chen", "Dana", "Emil", "Fay", "Gao", "Hugo"};
        const char *last[] = {"Berg", "Li", "Novak", "Ruiz", "Sato", "Wong"};
        for (int i = 0; i < 650; ++i) {
            people.push_back({QStringLiteral("u1%1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(first[i % 8]), QLatin1String(last[i % 6]))
                                  .arg(i + 1),
                              1});
        }
        for (int i = 0; i < 5; ++i)
            people.push_back(
                {QStringLiteral("f%1").arg(i), QStringLiteral("Field agent %1").arg(i + 1), 3});
        for (int i = 0; i < 12; ++i)
            people.push_back(
                {QStringLiteral("t%1").arg(i), QStringLiteral("Support desk %1").arg(i + 1), 2});
        people.push_back({QStringLiteral("u90000"), QStringLiteral("Annette Quist"), 0});
        people.push_back({QStringLiteral("u90001"), QStringLiteral("Hannah Ray"), 0});
        people.push_back({QStringLiteral("u90002"), QStringLiteral("Ivo Stern"), 0});
        auto add = [this](quint64 id, quint64 parent, const char *name, quint64 count) {
            DepartmentInfo d;
            d.id = id;
            d.parentId = parent;
            d.name = QString::fromLatin1(name);
            d.memberCount = count;
            departments << d;
        };
        add(1, 0, "Sales", 650);
        add(3, 1, "Field", 5);
        add(2, 0, "Support", 12);
    }

    void fill(wire::StrangerInfo *info, const Person &p) const {
        info->set_username(p.name.toStdString());
        info->set_nickname(p.nick.toStdString());
        info->set_departmentid(p.department);
    }

    // Answers every request the session wrote since the last call.
    void answer(TestSupport::SessionFixture &session) {
        const QList<TestSupport::SentStanza> iqs = session.iqs();
        for (; _answered < iqs.size(); ++_answered) {
            const TestSupport::SentStanza &s = iqs[_answered];
            if (s.element == QLatin1String("publicuserdepartment")) {
                const auto request = s.payload<wire::PublicUserDepartmentRequest>();
                // Later pages take their time, so "Loading" can be seen.
                if (request.index() > 0 && holdMs > 0) {
                    if (!_held.isValid()) _held.start();
                    if (_held.elapsed() < holdMs) return;
                    _held.invalidate();
                }
                wire::PublicUserDepartmentResponse page;
                page.mutable_result()->set_return_code(0);
                for (const DepartmentInfo &d : departments) {
                    wire::Department *record = page.add_department();
                    record->set_departmentid(d.id);
                    record->set_name(d.name.toStdString());
                    record->set_count(d.memberCount);
                    record->set_parentdepartmentid(d.parentId);
                }
                quint64 index = 0;
                for (const Person &p : people) {
                    if (p.department != request.departmentid()) continue;
                    if (index >= request.index() && index < request.index() + request.len())
                        fill(page.add_publicuserlist(), p);
                    ++index;
                }
                session.answerResult(s, page);
            } else if (s.element == QLatin1String("publicuser")) {
                const auto request = s.payload<wire::PublicUserGetRequest>();
                const QString filter = QString::fromStdString(request.filter()).toLower();
                wire::PublicUserGetResponse page;
                page.mutable_result()->set_return_code(0);
                quint64 index = 0;
                for (const Person &p : people) {
                    // A directory page holds the people at the top; a search all whose name
                    // holds the text.
                    const bool match =
                        filter.isEmpty() ? p.department == 0 : p.nick.toLower().contains(filter);
                    if (!match) continue;
                    if (index >= request.index() && index < request.index() + request.len())
                        fill(page.add_publicuserlist(), p);
                    ++index;
                }
                session.answerResult(s, page);
            }
        }
    }

    std::vector<Person> people;
    QVector<DepartmentInfo> departments;
    int holdMs = 0;

private:
    int _answered = 0;
    QElapsedTimer _held;
};

inline void reportTips(AddressInner *book, quint64 department) {
    const int row = book->shownRows().indexOf(AddressInner::tipsKey(department));
    auto *tips =
        dynamic_cast<OrganizationInnerTips *>(book->node(AddressInner::tipsKey(department)));
    ListViewRow *geometry = row >= 0 ? book->listView()->rowByIndex(row) : nullptr;
    const int y = geometry ? geometry->y() - book->listView()->currentListViewTopPos() : -1;
    say(QStringLiteral("tips %1 %2 %3")
            .arg(department)
            .arg(tips ? QString(tips->text()).replace(QLatin1Char(' '), QLatin1Char('_'))
                      : QStringLiteral("-"))
            .arg(y));
}

inline int run(QApplication &app, const QString &shot, const QString &typed, bool spread) {
    TestSupport::SessionFixture session(false);
    session.clientState = 2;
    Directory directory;
    directory.holdMs = spread ? 1500 : 0;
    DepartmentManager::shareInstance()->clear();
    for (const DepartmentInfo &d : directory.departments)
        DepartmentManager::shareInstance()->add(d);

    QWidget column;
    column.setWindowTitle(QStringLiteral("Address book"));
    QLineEdit filter(&column);
    filter.setPlaceholderText(QStringLiteral("Search"));
    filter.setFocusPolicy(Qt::ClickFocus);
    AddressInner book(&column);
    column.move(0, 0);
    column.resize(350, 600);
    filter.setGeometry(8, 6, 334, 28);
    book.setGeometry(0, 40, 350, 560);
    QObject::connect(&filter, &QLineEdit::textChanged, &book, &AddressInner::updateFilter);
    QObject::connect(&book, &AddressInner::choose, &book,
                     [](const QString &peer) { say(QStringLiteral("chosen ") + peer); });

    // The server answers right after each request; the tips row of Sales is reported when it
    // changes.
    QTimer server;
    QString lastTips;
    QObject::connect(&server, &QTimer::timeout, &book, [&] {
        directory.answer(session);
        auto *tips = book.node(AddressInner::tipsKey(1));
        const QString now =
            QStringLiteral("%1 %2")
                .arg(book.shownRows().size())
                .arg(tips ? static_cast<OrganizationInnerTips *>(tips)->text() : QString());
        if (now == lastTips) return;
        lastTips = now;
        reportTips(&book, 1);
    });
    server.start(20);

    column.show();
    book.readyToShow();
    directory.answer(session);
    if (spread) {
        book.toggleDepartment(1);
        directory.answer(session);
        const int row = book.shownRows().indexOf(AddressInner::tipsKey(1));
        if (ListViewRow *geometry = book.listView()->rowByIndex(row))
            book.listView()->scrollToY(geometry->y() - 4 * geometry->height());
    }
    if (!typed.isEmpty()) filter.setText(typed);

    QTimer::singleShot(300, &column, [&] {
        if (!typed.isEmpty()) book.onAutoSearchPeer();
        directory.answer(session);
        if (!shot.isEmpty()) {
            QTimer::singleShot(100, &column, [&] {
                column.grab().save(shot);
                QApplication::quit();
            });
            return;
        }
        QWidget *rows = book.listView();
        const QPoint at = rows->mapToGlobal(QPoint());
        say(QStringLiteral("geometry list %1 %2 %3 %4")
                .arg(at.x())
                .arg(at.y())
                .arg(rows->width())
                .arg(rows->height()));
        reportTips(&book, 1);
        say(QStringLiteral("ready"));
    });
    const int result = app.exec();
    DepartmentManager::shareInstance()->clear();
    return result;
}

} // namespace AddressGallery
