// The download pane on a real X server of the test's own, with the three days of downloads
// python3 writes as the main program does: ImageMagick's picture of the screen, read by a
// python3 PNG reader, shows the grey day bands where the view puts the day rows and a
// progress track filled to 45.3 %; the real pointer of xdotool on a row's delete mark asks
// for confirmation. Skipped without Xvfb, xdotool or import.

#include "RecordingConfirm.h"
#include "RecordingSender.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/WidgetShots.h"
#include "support/XvfbDisplay.h"
#include "webhelper/lanternix/DownloadFileDelegate.h"
#include "webhelper/lanternix/DownloadFileModel.h"
#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/ModelItemFile.h"
#include "webhelper/lanternix/TreeView.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using LC = LanternixConfigure;

namespace {

constexpr int ScreenWaitMs = 10000;
const QString RunningKey = QStringLiteral("a1").repeated(16);
const QString SetupKey = QStringLiteral("d4").repeated(16);

bool screenTool(const QString &tool, const QStringList &args, QByteArray *output = nullptr) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), args);
    if (!process.waitForFinished(ScreenWaitMs) || process.exitCode() != 0) return false;
    if (output) *output = process.readAllStandardOutput();
    return true;
}

} // namespace

class DownloadScreenTest : public QObject {
    Q_OBJECT

public:
    explicit DownloadScreenTest(bool onX) : _onX(onX) {}

private slots:
    void initTestCase() {
        if (!_onX) QSKIP("Xvfb is not installed");
        for (const char *tool : {"xdotool", "import"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        QLoggingCategory::setFilterRules(QStringLiteral("lanternix.downloads.debug=false"));
        LC::SetRealScale(LC::dbisOne);
        LC::init();
        // The main program's wording of the link, as it configures the helper.
        LC::parseConfigCmd(
            QString::fromLatin1(
                orvo_web_protoc::orvo_web_protoc_1_config::_84_webFileOpenInFolderText),
            QString::fromLatin1(QByteArray("Show in Folder").toBase64()));
        QVERIFY(_folder.isValid());
    }

    void paneOnScreen() {
        RecordingSender sender;
        RecordingConfirm confirm;
        DownloadFileTree pane;
        pane.setSender(&sender);
        pane.setConfirm(&confirm);
        pane.setGeometry(0, 0, 520, 800);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.toRequestFileList();
        const PythonResult list = runPythonFile(fixturePath("webhelper/downloads.py"),
                                                {sender.frames.last().payload, _folder.path()});
        QVERIFY2(list.ok, qPrintable(list.error));
        pane.onRequestFileList(list.output);
        QVERIFY(pane.showsList());

        // The screen shows the list a little after the view has painted it.
        TreeView *view = pane.view();
        const QString shot = testOutputDir() + QStringLiteral("/downloadscreen.png");
        QPoint origin;
        PythonResult measured;
        QJsonObject seen;
        QElapsedTimer waited;
        waited.start();
        do {
            // The view paints from the event loop, which the tool's run does not turn.
            QTest::qWait(50);
            origin = view->viewport()->mapToGlobal(QPoint(0, 0));
            const QSize area = view->viewport()->size();
            QFile::remove(shot);
            QVERIFY(screenTool("import", {"-window", "root", shot}));
            measured =
                runPythonFile(fixturePath("webhelper/downloadshot.py"),
                              {shot, QString::number(origin.x()), QString::number(origin.y()),
                               QString::number(area.width()), QString::number(area.height())});
            QVERIFY2(measured.ok, qPrintable(measured.error));
            seen = QJsonDocument::fromJson(measured.output).object();
        } while (seen.value("bands").toArray().size() < 3 && waited.elapsed() < ScreenWaitMs);

        // The three day bands, 30 pixels high, where the view has the day rows.
        QJsonArray expected;
        for (int row = 0; row < pane.model()->rowCount(); ++row) {
            const QRect band = view->visualRect(pane.model()->index(row, 0));
            expected.append(QJsonArray{origin.y() + band.top(), origin.y() + band.bottom()});
            QCOMPARE(band.height(), 30);
        }
        QCOMPARE(expected.size(), 3);
        QVERIFY2(
            seen.value("bands").toArray() == expected,
            qPrintable(QString::fromUtf8(measured.output) + QStringLiteral(" expected ") +
                       QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact))));

        // The fill covers 45.3 % of the 150-pixel track; each end adds a round cap of half
        // the track's width.
        const QJsonArray fill = seen.value("fill").toArray();
        const QJsonArray track = seen.value("track").toArray();
        QVERIFY2(!fill.isEmpty() && !track.isEmpty(), measured.output.constData());
        const int cap = 10;
        const double trackLength = track[1].toInt() - track[0].toInt() + 1 - cap;
        const double fillLength = fill[1].toInt() - fill[0].toInt() + 1 - cap;
        QVERIFY2(qAbs(trackLength - 150) <= 2, measured.output.constData());
        QVERIFY2(qAbs(fillLength / trackLength - 0.453) <= 0.015, measured.output.constData());
        QCOMPARE(fill[0].toInt(), track[0].toInt());

        // The real pointer on the failed download's delete mark asks for confirmation.
        ModelItemFile *failed = static_cast<ModelItemFile *>(
            DownloadFileModel::itemOf(pane.model()->index(1, 0, pane.model()->index(1, 0))));
        QCOMPARE(failed->key(), SetupKey);
        const QRect failedRow =
            view->visualRect(pane.model()->index(1, 0, pane.model()->index(1, 0)));
        const QPoint mark = view->viewport()->mapToGlobal(
            pane.delegate()->fileRowLayout(failedRow, *failed).deleteMark.center());
        QVERIFY(screenTool("xdotool", {"mousemove", QString::number(mark.x()),
                                       QString::number(mark.y()), "click", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return !confirm.questions.isEmpty(); }, ScreenWaitMs));
        QCOMPARE(confirm.questions[0].text, LC::WebFileRemoveTipsText());
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        confirm.acceptLast();
        QCOMPARE(sender.frames.last().name, QStringLiteral("removeHistory"));
        QCOMPARE(QJsonDocument::fromJson(sender.frames.last().payload.toUtf8())
                     .object()
                     .value("fileKey")
                     .toString(),
                 SetupKey);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    const bool _onX;
    QTemporaryDir _folder;
};

int main(int argc, char **argv) {
    XvfbDisplay display("800x1000x24");
    QApplication app(argc, argv);
    DownloadScreenTest test(display.running());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadscreen.moc"
