// The results views of polls and reviews: which members they show, their heights, the
// subject's size, tooltips and what a clipped paint touches.

#include "boxes/GroupVoteInfoResultWidget.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "ui/images/images.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr const char *kResultsGroup = "u1_7";

using VoteList = QList<GroupVoteInfo::UserMucVoteResult *>;
using ReviewList = QList<GroupReviewInfo::UserMucReviewResult *>;

struct Answers {
    std::vector<std::unique_ptr<GroupVoteInfo::UserMucVoteResult>> votes;
    std::vector<std::unique_ptr<GroupReviewInfo::UserMucReviewResult>> reviews;
    VoteList vote(const QList<QPair<QString, QString>> &rows) {
        VoteList out;
        for (const auto &row : rows) {
            votes.push_back(std::make_unique<GroupVoteInfo::UserMucVoteResult>());
            votes.back()->voter = row.first;
            votes.back()->feedback = row.second;
            out << votes.back().get();
        }
        return out;
    }
    ReviewList review(const QString &name, const QStringList &scores, const QString &feedback) {
        reviews.push_back(std::make_unique<GroupReviewInfo::UserMucReviewResult>());
        reviews.back()->reviewer = name;
        reviews.back()->feedback = feedback;
        for (const QString &score : scores) {
            GroupReviewInfo::ScoreItem item;
            item.currentScore = score;
            reviews.back()->scoreItemList << item;
        }
        return {reviews.back().get()};
    }
};

QList<GroupReviewInfo::ScoreItem> indexes(const QStringList &names) {
    QList<GroupReviewInfo::ScoreItem> out;
    for (const QString &name : names) {
        GroupReviewInfo::ScoreItem item;
        item.name = name;
        out << item;
    }
    return out;
}

// Resize events reach only shown widgets.
void showOffscreen(QWidget &widget) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
}

} // namespace

class GroupResultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        Xmpp::setSelf("u1");
        QStringList members;
        for (int i = 1; i <= 9; ++i) {
            const QString name = QStringLiteral("u%1").arg(i);
            Xmpp::User passed(name);
            passed.setAutoSave(false);
            passed.setNickname(i == 3 ? QStringLiteral("<b>x</b>") : QStringLiteral("N%1").arg(i));
            Xmpp::peerData()->addUser(&passed, false)->setAutoSave(false);
            members << name;
        }
        Xmpp::Group group(kResultsGroup);
        group.setAutoSave(false);
        group.setMembers(members);
        Xmpp::peerData()->addGroup(&group, false)->setAutoSave(false);
    }
    void cleanupTestCase() {
        clearAllImages();
        Xmpp::peerData()->clear();
        Xmpp::setSelf(QString());
        _env.reset();
    }

    // Unknown voters are left out; a second answer of a member keeps one cell, and its
    // non-empty feedback wins and moves to the later place; the own cell reads "You".
    void members() {
        Answers a;
        VoteInfoResultInner inner(nullptr, kResultsGroup,
                                  a.vote({{"u2", "first"},
                                          {"u404", "ghost"},
                                          {"u1", "mine"},
                                          {"u2", "second"},
                                          {"u4", QString()}}));
        QCOMPARE(inner.memberNames().size(), 3);
        QVERIFY(!inner.memberNames().contains("u404"));
        QCOMPARE(inner.feedbackNames(), (QStringList{"u1", "u2"}));
        QCOMPARE(inner.member("u1")->display, QString("You"));
    }

    // Cells per row floor(max(width, 75) / 75), rows rounded up; the feedback title and
    // each block's wrapped height + 5 only when someone wrote feedback.
    void pollHeights_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0 << 600 << false << 0;
        QTest::newRow("8 at 600") << 8 << 600 << false << 1;
        QTest::newRow("9 at 600") << 9 << 600 << false << 2;
        QTest::newRow("narrow: one column") << 3 << 40 << false << 3;
        QTest::newRow("with feedback") << 2 << 600 << true << 1;
    }
    void pollHeights() {
        QFETCH(int, members);
        QFETCH(int, width);
        QFETCH(bool, feedback);
        QFETCH(int, rows);
        Answers a;
        QList<QPair<QString, QString>> rowsIn;
        for (int i = 1; i <= members; ++i)
            rowsIn << qMakePair(QStringLiteral("u%1").arg(i),
                                feedback ? QStringLiteral("fine") : QString());
        VoteInfoResultInner inner(nullptr, kResultsGroup, a.vote(rowsIn));
        showOffscreen(inner);
        inner.resize(width, 10);
        int expected = rows * 85;
        if (feedback) {
            expected += 27;
            for (const QString &name : inner.feedbackNames())
                expected += inner.member(name)->feedbackHeight;
            QVERIFY(inner.member("u1")->feedbackHeight >= 5 + st::mediaFont->height);
        }
        QCOMPARE(inner.countHeight(width), expected);
        QCOMPARE(inner.height(), expected);
    }

    // The reviewers' scores by position: a missing one reads "0", extra ones are cut.
    void reviewLayout() {
        Answers a;
        ReviewList results = a.review("u2", {"8"}, QString());
        results << a.review("u3", {"1", "2", "3"}, "ok");
        results << a.review("u5", {}, QString());
        GroupReviewInfoResultInner inner(nullptr, kResultsGroup, results,
                                         indexes({"Speed", "Look"}));
        const int total = inner.tCountHeight(600);
        QCOMPARE(inner.scores("u2"), QStringList{"8"});
        const int block = inner.scoreBlockHeight();
        QVERIFY(block >= 10 + 2 * (st::mediaFont->height + 16));
        const int grid = 85;
        const int feedback = inner.member("u3")->feedbackHeight;
        QCOMPARE(total, grid + 5 + 27 + 2 * block + 5 + 27 + feedback + 5);
        // Unreviewers: the grid and the empty strip of the score title, nothing else.
        Answers b;
        ReviewList none = b.review("u4", {}, QString());
        GroupReviewInfoResultInner bare(nullptr, kResultsGroup, none, indexes({"Speed"}));
        QCOMPARE(bare.tCountHeight(600), 85 + 5 + 27);
        GroupReviewInfoResultInner noIndex(nullptr, kResultsGroup, none, {});
        QCOMPARE(noIndex.tCountHeight(600), 85);
        QPixmap canvas(600, total);
        inner.resize(600, total);
        inner.render(&canvas); // paints the "0" of u2's second score and cuts u3's third

        // The feedback title is one line: in two, its second would fall below its strip.
        RecordingPaintDevice device(QSize(600, total));
        inner.render(&device);
        QStringList texts;
        for (const RecordedText &text : device.engine.texts) texts << text.text;
        QVERIFY2(texts.contains(lang(lng_group_review_feedback_detail_title)),
                 qPrintable(texts.join(" | ")));
    }

    void subjectSize_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("points");
        for (auto row : {qMakePair(79, 18), qMakePair(80, 16), qMakePair(399, 16),
                         qMakePair(400, 14), qMakePair(799, 14), qMakePair(800, 12)})
            QTest::addRow("%d", row.first) << row.first << row.second;
    }
    void subjectSize() {
        QFETCH(int, length);
        QFETCH(int, points);
        QCOMPARE(fontSizeOfSubjectLength(length), points);
        Answers a;
        GroupVoteInfoResultWidget frame(nullptr, "Voters", QString(length, 's') + "  ",
                                        kResultsGroup, a.vote({}));
        QCOMPARE(frame.subjectArea()->font().pointSize(), points);
        QCOMPARE(frame.size(), QSize(600, 500));
        const int before = frame.layouts();
        frame.resize(600, 480);
        QVERIFY(frame.layouts() - before <= 3); // the subject's height exchange settles
    }

    // Over a cell's photo or name: the display name, as plain text; a cell's margin and the
    // strip right of the last column: none.
    void tooltips_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("tip");
        // Cells in name order: "<b>x</b>" (u3) sorts before N1 and N2.
        QTest::newRow("avatar of the first") << QPoint(37, 30) << "<p>&lt;b&gt;x&lt;/b&gt;</p>";
        QTest::newRow("name of the third") << QPoint(150 + 37, 70) << "<p>N2</p>";
        QTest::newRow("margin") << QPoint(2, 30) << QString();
        QTest::newRow("right strip") << QPoint(596, 30) << QString();
        QTest::newRow("below the cells") << QPoint(37, 85 + 30) << QString();
    }
    void tooltips() {
        QFETCH(QPoint, at);
        QFETCH(QString, tip);
        Answers a;
        VoteInfoResultInner inner(nullptr, kResultsGroup,
                                  a.vote({{"u1", ""}, {"u2", ""}, {"u3", ""}}));
        showOffscreen(inner);
        inner.resize(600, 200);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&inner, &enter); // tracks the pointer from here on
        QMouseEvent move(QEvent::MouseMove, at, inner.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&inner, &move);
        QCOMPARE(inner.toolTip(), tip);
    }

    // A paint clipped to the first grid row draws only its cells.
    void clippedPaint() {
        Answers a;
        QList<QPair<QString, QString>> rows;
        for (int i = 1; i <= 9; ++i) rows << qMakePair(QStringLiteral("u%1").arg(i), QString());
        VoteInfoResultInner inner(nullptr, kResultsGroup, a.vote(rows));
        showOffscreen(inner);
        inner.resize(600, 400);
        QCOMPARE(inner.columns(), 8);
        QPixmap canvas(600, 400);
        inner.render(&canvas, QPoint(), QRegion(0, 0, 600, 80));
        QCOMPARE(inner.paintedCells(), 8);
        inner.render(&canvas, QPoint(), QRegion(0, 90, 600, 60));
        QCOMPARE(inner.paintedCells(), 1);
    }
};

QTEST_MAIN(GroupResultsTest)
#include "tst_groupresults.moc"
