// The program's real composition, built as the program entry builds it, with the real
// application object started against nothing (discovery and the network probe on this
// machine, where nothing answers) and then the real signed-in content as the window makes it
// at sign-in: every narrow interface of the seam table is filled, and not with a placeholder,
// unless its entry says what it waits for; such an entry is printed with what it waits for,
// and one whose seam is filled after all must lose its mark. The program's own walk of the
// table logs each empty seam.

#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "core/types.h"
#include "history/HistoryTexts.h"
#include "program/ProgramComposition.h"
#include "program/ProgramSeams.h"
#include "session/login/LoginSettings.h"
#include "session/login/XmppManager.h"
#include "session/registry/NetworkMonitoring.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using ProgramSeams::Stage;

namespace {

// The seams of the stage that fail: empty without a mark, or filled with one.
QStringList faults(Stage stage) {
    QStringList faults;
    const std::vector<const ProgramSeams::Seam *> empty = ProgramSeams::emptySeams(stage);
    for (const ProgramSeams::Seam &seam : ProgramSeams::seams()) {
        if (seam.stage != stage) continue;
        const bool isEmpty = std::find(empty.begin(), empty.end(), &seam) != empty.end();
        if (isEmpty && !seam.waitsFor) {
            faults << QStringLiteral("%1 is empty (%2 should install it)")
                          .arg(QLatin1String(seam.name), QLatin1String(seam.installer));
        } else if (isEmpty) {
            qInfo("allowed: %s is empty: %s%s", seam.name,
                  seam.waitsFor == ProgramSeams::ParallelChange ? "" : "it waits for ",
                  seam.waitsFor);
        } else if (seam.waitsFor) {
            faults << QStringLiteral("%1 is installed: its mark \"%2\" goes")
                          .arg(QLatin1String(seam.name), QLatin1String(seam.waitsFor));
        }
    }
    return faults;
}

// The program's warnings for the empty seams of the stage, as its walk writes them.
QStringList expectedWarnings(Stage stage) {
    QStringList names;
    for (const ProgramSeams::Seam *seam : ProgramSeams::emptySeams(stage)) {
        names << QStringLiteral("Seam %1 is empty").arg(QLatin1String(seam->name));
    }
    return names;
}

} // namespace

class SeamsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempWorkingDir> dir;

private slots:
    void initTestCase() {
        dir = std::make_unique<TestSupport::TempWorkingDir>();
        LoginSettings::setDiscovery(QStringLiteral("127.0.0.1:9"), QStringLiteral(".e.example"),
                                    QStringLiteral(".s.example"), {}, {});
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));
    }

    // Once the application has started and made its window (the sign-in screens, as a
    // first start without an account shows them), every seam of the start is filled; the
    // program's walk, once the loop is back, logs the empty ones by name.
    void start() {
        TestSupport::LogCapture capture;
        App::app()->startApp();
        QVERIFY(App::wnd());
        QVERIFY(App::wnd()->introWidget());
        QCoreApplication::processEvents();
        const QStringList failed = faults(Stage::Start);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        for (const QString &warning : expectedWarnings(Stage::Start)) {
            QVERIFY2(capture.contains(warning), qPrintable(warning));
        }
        QVERIFY(!capture.contains(QStringLiteral("Seam setWindowScreens is empty")));
        // A seam whose lower layer serves by itself (the session manager's own delivery
        // receipt) is no empty seam: the start warns of nothing there.
        QVERIFY(!capture.contains(QStringLiteral("setDeliveryReceipts")));
    }

    // The signed-in content as the window makes it at sign-in fills its own seams.
    void signedIn() {
        TestSupport::LogCapture capture;
        App::wnd()->setupMain(false);
        QVERIFY(App::main());
        QCoreApplication::processEvents();
        const QStringList failed = faults(Stage::SignedIn);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        for (const QString &warning : expectedWarnings(Stage::SignedIn)) {
            QVERIFY2(capture.contains(warning), qPrintable(warning));
        }
        QVERIFY(!capture.contains(QStringLiteral("Seam setHistoryHost is empty")));
    }

    // Every installer that a header of the layers below declares (a setter that takes a
    // provider, not a plain value, and hands back the one it replaces, or a void one taking a
    // pointer) is a seam of the table or a listed default of its own, each named once: a new
    // interface cannot be left out of the walk.
    void everyInstallerIsListed() {
        QSet<QString> listed;
        const auto add = [&listed](const char *name) {
            QString bare = QString::fromLatin1(name);
            bare = bare.mid(bare.lastIndexOf(QLatin1Char(':')) + 1);
            QVERIFY2(!listed.contains(bare), name);
            listed.insert(bare);
        };
        for (const ProgramSeams::Seam &seam : ProgramSeams::seams()) add(seam.name);
        for (const ProgramSeams::OwnDefault &own : ProgramSeams::ownDefaults()) add(own.name);

        static const QRegularExpression installer(
            QStringLiteral(
                "^(?:\\s+static\\s+)?(?:const\\s+)?([A-Za-z_][\\w:]*)\\s*(\\*?)\\s*"
                "(set[A-Z]\\w*)\\((?:const\\s+)?([A-Za-z_][\\w:]*)\\s*(\\*?)\\s*\\w*\\);"),
            QRegularExpression::MultilineOption);
        QStringList missing;
        int found = 0;
        const QString root = TestSupport::sourceDir();
        for (const QString &layer :
             QString::fromLatin1(TESSALY_LAYER_LIST).split(QLatin1Char(','))) {
            if (layer == QLatin1String("program")) continue;
            QDirIterator headers(root + QLatin1Char('/') + layer, {QStringLiteral("*.h")},
                                 QDir::Files, QDirIterator::Subdirectories);
            while (headers.hasNext()) {
                QFile file(headers.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                for (auto it = installer.globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    const bool replaces =
                        m.captured(1) == m.captured(4) && m.captured(2) == m.captured(5);
                    const bool takes = m.captured(1) == QLatin1String("void") &&
                                       m.captured(5) == QLatin1String("*");
                    // A plain value (a switch, a number) is a setting, not a provider.
                    const bool value = m.captured(5).isEmpty() && m.captured(4).at(0).isLower();
                    if ((!replaces && !takes) || value) continue;
                    ++found;
                    if (!listed.contains(m.captured(3)))
                        missing << m.captured(3) + QStringLiteral(" (") + headers.filePath() +
                                       QLatin1Char(')');
                }
            }
        }
        QVERIFY(found > 50);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() {
        delete App::app();
        delete Xmpp::manager();
        LoginSettings::reset();
        dir.reset();
    }
};

// Built as the program entry builds it (program/main.cpp).
int main(int argc, char **argv) {
    // No window is shown: the minimal platform serves, and unlike the offscreen one it frees
    // its screen at exit, which the leak checker would otherwise report.
    qputenv("QT_QPA_PLATFORM", "minimal");
    InitOpenSSL openSSL;
    ProgramComposition composition;
    int result = 0;
    {
        ProgramComposition::Histories histories;
        // The last case destroys the application object itself.
        new Application(argc, argv);
        historyInit();
        SeamsTest test;
        result = QTest::qExec(&test, argc, argv);
        delete App::app();
    }
    composition.takeDown();
    return result;
}

#include "tst_seams.moc"
