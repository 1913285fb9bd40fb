// The own labels editor: Add up to five, the editor's 20-unit limit, editing to empty
// removes, Delete sends the unmarked rows in order, marks toggle with the left button only,
// a list that cannot be sent changes nothing, and the wire text is a compact JSON array
// (read back by Python's json module).

#include "boxes/LabelChosenBox.h"
#include "boxes/PropertySetBox.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/XmppManager.h"
#include "support/PythonScript.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;

namespace {

void pressRow(LabelChosenInner *list, int row, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at(20, row * int(st::labelChosenBoxRowHeight) + 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(list, &press);
}

} // namespace

class LabelChosenBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;
    std::unique_ptr<SessionFixture> _fx;
    QStringList _labels;
    int _changes = 0;

    LabelChosenBox *open(const QStringList &labels) {
        _labels = labels;
        auto *box = new LabelChosenBox(labels);
        connect(box, &LabelChosenBox::labelsChanged, this, [this](const QStringList &sent) {
            _labels = sent;
            ++_changes;
        });
        Ui::showLayer(box);
        _env->step(300);
        return box;
    }
    // The label lists sent, as the JSON texts on the wire.
    QStringList sent() const {
        QStringList out;
        for (const SentStanza &s : _fx->iqs())
            if (s.xmlns.endsWith(QLatin1String("userpublicinfo")))
                out << QString::fromStdString(s.payload<wire::UserPublicSetRequest>().label());
        return out;
    }
    PropertySetBox *editor() const { return qobject_cast<PropertySetBox *>(_layer->current); }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
        _fx = std::make_unique<SessionFixture>(true);
        _fx->clientState = 2;
        _changes = 0;
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
        _fx.reset();
    }
    void cleanupTestCase() { _env.reset(); }

    void wireText_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("json");
        QTest::newRow("two") << QStringList{"a", "b"} << "[\"a\",\"b\"]";
        QTest::newRow("none") << QStringList{} << "[]";
        QTest::newRow("quote and slash")
            << QStringList{"say \"hi\"", "a/b\\c"} << "[\"say \\\"hi\\\"\",\"a/b\\\\c\"]";
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("\xE4\xB8\xAD")}
                                   << QString::fromUtf8("[\"\xE4\xB8\xAD\"]");
    }
    void wireText() {
        QFETCH(QStringList, labels);
        const QString text = LabelChosenBox::getJsonArrayString(labels);
        QTEST(text, "json");
        const PythonResult read = runPython(
            QStringLiteral("import json, sys\nprint(json.dumps(json.loads(sys.stdin.read())))"), {},
            text.toUtf8());
        if (!read.ok) QSKIP("no python3");
        QCOMPARE(QJsonDocument::fromJson(read.output).array().toVariantList(),
                 QVariant(labels).toList());
    }

    // Add opens the editor below five labels; at five it shows the limit for 3 s.
    void addLimit() {
        LabelChosenBox *box = open({"a", "b", "c", "d"});
        emit box->addLink()->clicked();
        QVERIFY(editor());
        editor()->field()->setText(QStringLiteral("e"));
        editor()->onSubmit();
        QCOMPARE(sent(), QStringList({"[\"a\",\"b\",\"c\",\"d\",\"e\"]"}));
        QCOMPARE(_labels, QStringList({"a", "b", "c", "d", "e"}));
        QCOMPARE(_changes, 1);
        _env->step(300);
        QCOMPARE(_layer->current, static_cast<LayeredWidget *>(box));

        emit box->addLink()->clicked();
        QCOMPARE(_layer->current, static_cast<LayeredWidget *>(box));
        QCOMPARE(box->errorShown(), QString("The num of labels should not be over five"));
        // The line goes when its single 3 s timer fires.
        auto *timer = box->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), 3000);
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(box->errorShown().isEmpty());
    }

    void submit_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("error");
        QTest::newRow("20 units") << -1 << QString(20, 'x')
                                  << QString("[\"a\",\"b\",\"%1\"]").arg(QString(20, 'x')) << "";
        QTest::newRow("21 units") << -1 << QString(21, 'x') << ""
                                  << "Label should be up to 20 characters";
        QTest::newRow("edited") << 1 << "B"
                                << "[\"a\",\"B\"]"
                                << "";
        QTest::newRow("edited to empty") << 0 << ""
                                         << "[\"b\"]"
                                         << "";
        QTest::newRow("empty new label") << -1 << ""
                                         << "[\"a\",\"b\"]"
                                         << "";
    }
    void submit() {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, wire);
        LabelChosenBox *box = open({"a", "b"});
        QString error;
        const bool closes = box->submitLabel(row, text, &error);
        QTEST(error, "error");
        QCOMPARE(closes, error.isEmpty());
        QCOMPARE(sent(), wire.isEmpty() ? QStringList() : QStringList{wire});
    }

    // Marks toggle with the left button; Delete sends the others in order and clears the
    // marks; a right press marks nothing.
    void deleteMarked() {
        LabelChosenBox *box = open({"a", "b", "c", "d", "e"});
        QVERIFY(box->deleteButton()->getState() & Button::FlagDisabled);
        pressRow(box->inner(), 0);
        pressRow(box->inner(), 2);
        pressRow(box->inner(), 3, Qt::RightButton);
        QCOMPARE(box->inner()->sels(), QList<int>({0, 2}));
        QVERIFY(!(box->deleteButton()->getState() & Button::FlagDisabled));
        pressRow(box->inner(), 7); // below the rows
        QCOMPARE(box->inner()->sels(), QList<int>({0, 2}));
        emit box->deleteButton()->clicked();
        QCOMPARE(sent(), QStringList({"[\"b\",\"d\",\"e\"]"}));
        QCOMPARE(_labels, QStringList({"b", "d", "e"}));
        QVERIFY(box->inner()->sels().isEmpty());
        QVERIFY(box->deleteButton()->getState() & Button::FlagDisabled);

        // Unmarking the only mark disables Delete again.
        pressRow(box->inner(), 1);
        pressRow(box->inner(), 1);
        QVERIFY(box->deleteButton()->getState() & Button::FlagDisabled);
    }

    // Delete looks unavailable while no row is marked: grey, without the blue of the
    // enabled button.
    void deleteLooksDisabled() {
        LabelChosenBox *box = open({"a"});
        const auto blueText = [box] {
            const QImage shot = box->deleteButton()->grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.blue() - c.red() > 60) return true;
                }
            return false;
        };
        QVERIFY(!blueText());
        pressRow(box->inner(), 0);
        QVERIFY(blueText());
    }

    // After an edit removed a row, the marks made before are gone: Delete removes nothing
    // the user did not mark in the list as it now stands.
    void marksClearedByEdit() {
        LabelChosenBox *box = open({"a", "b", "c"});
        pressRow(box->inner(), 2);
        QString error;
        QVERIFY(box->submitLabel(0, QString(), &error));
        QCOMPARE(_labels, QStringList({"b", "c"}));
        QVERIFY(box->inner()->sels().isEmpty());
        emit box->deleteButton()->clicked();
        QCOMPARE(sent().last(), QString("[\"b\",\"c\"]"));
    }

    // Not connected: nothing is sent and nothing changes.
    void notSent() {
        LabelChosenBox *box = open({"a", "b"});
        _fx->clientState = 0;
        pressRow(box->inner(), 0);
        emit box->deleteButton()->clicked();
        QCOMPARE(box->errorShown(), QString("Change Failed! Please try again later"));
        QCOMPARE(_labels, QStringList({"a", "b"}));
        QCOMPARE(box->inner()->sels(), QList<int>({0}));
        QString error;
        QVERIFY(!box->submitLabel(-1, QStringLiteral("c"), &error));
        QCOMPARE(error, QString("Service not responding, check your network and try again later."));
        QCOMPARE(_changes, 0);
        QVERIFY(sent().isEmpty());
    }
};

QTEST_MAIN(LabelChosenBoxTest)
#include "tst_labelchosenbox.moc"
