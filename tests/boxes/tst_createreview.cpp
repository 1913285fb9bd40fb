// The create-review form over the real session manager: index rows and their ranges, the
// subject checks, and the chain of creations with the outcomes it listens to.

#include "boxes/CreateReviewWidget.h"
#include "boxes/GroupReviewBox.h"
#include "boxes/GroupTaskPanes.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "support/LabelFit.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "ui/inputs/flattextarea.h"

#include <QApplication>
#include <QLabel>
#include <QtTest/QtTest>

#include <memory>

namespace {

constexpr const char *kReviewFormGroup = "u100_9";

} // namespace

class CreateReviewTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    GroupTaskPanes _before;
    std::unique_ptr<GroupReviewBox> _box;

    CreateReviewWidget *form() { return static_cast<CreateReviewWidget *>(_box->createForm()); }
    QList<TestSupport::SentStanza> creates() {
        QList<TestSupport::SentStanza> out;
        for (const auto &s : _session->sent)
            if (s.xmlns == TestSupport::iqNamespace("mucreview#create")) out << s;
        return out;
    }
    void fillSubject(CreateReviewSubject *subject, const QString &text) {
        subject->subjectField()->setTextFast(text);
        const auto items = subject->items();
        for (int i = 0; i < items.size(); ++i) {
            items.at(i)->nameField()->setTextFast(QStringLiteral("Index %1").arg(i));
            items.at(i)->lowField()->setTextFast("1");
            items.at(i)->highField()->setTextFast("10");
        }
    }
    QString error() {
        return form()->errorLabel()->isHidden() ? QString() : form()->errorLabel()->text();
    }

private slots:
    void initTestCase() {
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        GroupTaskPanes panes;
        panes.reviewForm = [](GroupTaskBox *w) { return new CreateReviewWidget(w); };
        _before = setGroupTaskPanes(panes);
        Xmpp::Group group(kReviewFormGroup);
        group.setAutoSave(false);
        group.setMembers({"u100", "u101"});
        Xmpp::peerData()->addGroup(&group, false)->setAutoSave(false);
        _box = std::make_unique<GroupReviewBox>(kReviewFormGroup, GroupTaskBox::kNoRecord);
    }
    void init() {
        cSetSecurityMode(true);
        _session->clientState = 2;
        form()->reset();
        form()->hideError();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _session->sent.clear();
    }
    void cleanupTestCase() {
        _box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setGroupTaskPanes(_before);
        _env.reset();
        _session.reset();
    }

    void ranges_data() {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<bool>("accepted");
        for (auto row : {std::make_tuple("0", "100", true), std::make_tuple("A", "E", true),
                         std::make_tuple("E", "A", true), std::make_tuple("a", "c", true),
                         std::make_tuple("5", "5", false), std::make_tuple("A", "a", false),
                         std::make_tuple("a", "B", false), std::make_tuple("C", "C", false),
                         std::make_tuple("5", "E", false), std::make_tuple("10", "1", false)})
            QTest::addRow("%s-%s", std::get<0>(row), std::get<1>(row))
                << QString(std::get<0>(row)) << QString(std::get<1>(row)) << std::get<2>(row);
    }
    void ranges() {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(bool, accepted);
        CreateReviewScoreItem item(nullptr, false);
        item.nameField()->setTextFast("Quality");
        item.lowField()->setTextFast(low);
        item.highField()->setTextFast(high);
        QCOMPARE(item.check().isEmpty(), accepted);
        if (accepted)
            QCOMPARE(item.scores(), qMakePair(QString("Quality"), QString(low + "-" + high)));
    }

    // Typing in a bound: "05" reads 5, "101" and "1a" are cleared; three characters at most.
    void boundTyping() {
        CreateReviewScoreItem item(nullptr, false);
        for (auto row :
             {qMakePair(QString("05"), QString("5")), qMakePair(QString("101"), QString()),
              qMakePair(QString("1a"), QString())}) {
            item.lowField()->setTextFast(row.first);
            QCOMPARE(item.lowField()->getLastText(), row.second);
        }
        item.lowField()->setTextFast("1000");
        QVERIFY(item.lowField()->getLastText().size() <= 3);
    }

    // Each subject's titles show whole, and the index rows' placeholders show without a line
    // cut through: the bounds' whole on one line, the name's whole or cut short with an
    // ellipsis; the score header stands over the bounds.
    void textsWhole() {
        _box->show();
        form()->show();
        form()->onAddSubject();
        for (CreateReviewSubject *subject : form()->subjects()) {
            QCOMPARE(TestSupport::clippedLabel(subject), QString());
            for (CreateReviewScoreItem *item : subject->items()) {
                for (FlatTextarea *field :
                     {item->nameField(), item->lowField(), item->highField()}) {
                    const QRect area = field->placeholderRect();
                    const QString shown = field->placeholderShown();
                    const int flags =
                        field->placeholderWraps() ? Qt::TextWordWrap : Qt::TextSingleLine;
                    const QRect needed =
                        QFontMetrics(field->font()).boundingRect(area, flags, shown);
                    QVERIFY2(area.contains(needed), qPrintable(shown));
                    QVERIFY(field->x() + field->width() <= item->width());
                }
                QCOMPARE(item->lowField()->placeholderShown(), QString("Minimum"));
                QCOMPARE(item->highField()->placeholderShown(), QString("Maximum"));
                const QString name = item->nameField()->placeholderShown();
                QVERIFY(name == "Please input the index name (at most 20 characters)" ||
                        name.endsWith(QChar(0x2026)));
                QCOMPARE(item->rangeX(), item->lowField()->x());
            }
        }
        form()->hide();
        _box->hide();
    }

    void subjectChecks() {
        CreateReviewSubject *subject = form()->subjects().first();
        subject->subjectField()->setTextFast("Speed review");
        // Two rows, the first blank: refused.
        subject->items().at(1)->nameField()->setTextFast("Speed");
        subject->items().at(1)->lowField()->setTextFast("1");
        subject->items().at(1)->highField()->setTextFast("5");
        QCOMPARE(subject->check(), QString("Please input index name"));
        // A lone blank row: no indexes.
        emit subject->items().at(1)->closed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(subject->check(), QString());
        QVERIFY(subject->indexes().isEmpty());
        subject->onAddItem();
        for (CreateReviewScoreItem *item : subject->items()) {
            item->nameField()->setTextFast("Speed");
            item->lowField()->setTextFast("1");
            item->highField()->setTextFast("5");
        }
        QCOMPARE(subject->check(), QString("Index names should not repeat"));
        subject->items().at(1)->nameField()->setTextFast("speed");
        QCOMPARE(subject->check(), QString());
        subject->items().at(1)->nameField()->setTextFast(QString(21, 'n'));
        QCOMPARE(subject->check(), QString("Index name should be at most 20 characters"));
        subject->items().at(1)->nameField()->setTextFast(QString(20, 'n'));
        QCOMPARE(subject->check(), QString());
        subject->subjectField()->setTextFast(" a ");
        QCOMPARE(subject->check(), QString("Subject should be 2 to 1000 characters"));
    }

    // Three subjects: one request at a time, in order; a failure keeps the rest; outcomes count
    // only for the request sent last, once.
    void chain() {
        form()->onAddSubject();
        const auto subjects = form()->subjects();
        QCOMPARE(subjects.size(), 3);
        for (int i = 0; i < 3; ++i)
            fillSubject(subjects.at(i), QStringLiteral("Subject %1").arg(i));
        subjects.at(2)->onAddItem();
        fillSubject(subjects.at(2), "Subject 2");
        form()->onCreate();
        QCOMPARE(creates().size(), 1);
        const QString first = creates().last().id;
        QCOMPARE(QString::fromStdString(
                     creates().last().payload<wire::MucReviewCreateRequest>().subject()),
                 QString("Subject 0"));
        // Another form's, another group's and an unknown request's outcomes change nothing.
        emit _session->manager->createReviewResult(true, "u100_7", first, 11, QString());
        emit _session->manager->createReviewResult(true, kReviewFormGroup, "other", 11, QString());
        QCOMPARE(form()->subjects().size(), 3);
        emit _session->manager->createReviewResult(true, kReviewFormGroup, first, 11, QString());
        QCOMPARE(form()->subjects().size(), 2);
        // A repeated outcome of the first request removes nothing more.
        emit _session->manager->createReviewResult(true, kReviewFormGroup, first, 11, QString());
        QCOMPARE(form()->subjects().size(), 2);
        QCOMPARE(creates().size(), 2);
        const auto second = creates().last();
        QCOMPARE(QString::fromStdString(second.payload<wire::MucReviewCreateRequest>().subject()),
                 QString("Subject 1"));
        bool queried = false;
        for (const auto &s : _session->sent)
            queried |= s.xmlns == TestSupport::iqNamespace("mucreview#query");
        QVERIFY(queried);
        emit _session->manager->createReviewResult(false, kReviewFormGroup, second.id, ~0ULL,
                                                   "No.");
        QCOMPARE(form()->subjects().size(), 2);
        QCOMPARE(error(), QString("No."));
        QCOMPARE(creates().size(), 2);
        // Sent again: the second, then the third; after the last the form resets and closes.
        form()->onCreate();
        QSignalSpy closed(form(), &GroupTaskCreateForm::closed);
        emit _session->manager->createReviewResult(true, kReviewFormGroup, creates().last().id, 12,
                                                   QString());
        QCOMPARE(QString::fromStdString(
                     creates().last().payload<wire::MucReviewCreateRequest>().subject()),
                 QString("Subject 2"));
        QCOMPARE(
            creates().last().payload<wire::MucReviewCreateRequest>().muc_review_item_list_size(),
            3);
        emit _session->manager->createReviewResult(true, kReviewFormGroup, creates().last().id, 13,
                                                   QString());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(form()->subjects().size(), 2);
    }

    // Cancel while sending: the late outcome reaches nothing.
    void cancelWhileSending() {
        fillSubject(form()->subjects().at(0), "Alone");
        fillSubject(form()->subjects().at(1), "Second");
        form()->onCreate();
        const QString id = creates().last().id;
        form()->onClosed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit _session->manager->createReviewResult(true, kReviewFormGroup, id, 14, QString());
        QCOMPARE(form()->subjects().size(), 2);
        QCOMPARE(creates().size(), 1);
    }
};

QTEST_MAIN(CreateReviewTest)
#include "tst_createreview.moc"
