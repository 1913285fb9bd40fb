// The download folder box: the option and path shown for each kind of setting, choosing the
// custom option (a folder chosen, or the dialog cancelled), the height by the path row, the
// dialog's start folder, and nothing stored before Save.

#include "BoxLayerWorld.h"
#include "boxes/DownloadPathBox.h"
#include "core/settings.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Answers the folder dialog with `answer` (empty: cancelled) and records the remembered
// folder it starts in.
class ScriptedFolderDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getExistingDirectory(QWidget *, const QString &caption, const QString &) override {
        shown << caption + " | " + cDialogLastPath();
        return answer;
    }
    void writeUserSettings() override {}

    QString answer;
    QStringList shown;
};

QString checkedOption(const DownloadPathBox *box) {
    if (box->defaultOption()->checked()) return QStringLiteral("default");
    if (box->tempOption()->checked()) return QStringLiteral("temporary");
    if (box->customOption()->checked()) return QStringLiteral("custom");
    return QString();
}

} // namespace

class TestDownloadPathBox : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    ScriptedFolderDialog _dialog;
    FileDialogBackend *_dialogBefore = nullptr;

    DownloadPathBox *shown() { return _world.show(new DownloadPathBox()); }

private slots:
    void initTestCase() {
        _world.start();
        _dialogBefore = setFileDialogBackend(&_dialog);
    }
    void cleanupTestCase() { setFileDialogBackend(_dialogBefore); }
    void init() {
        _world.enter();
        _dialog.shown.clear();
        _dialog.answer.clear();
        cSetDialogLastPath(QStringLiteral("/last"));
    }
    void cleanup() { _world.leave(); }

    void shownSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("link");
        QTest::newRow("default") << ""
                                 << "default"
                                 << "";
        QTest::newRow("temporary") << "tmp"
                                   << "temporary"
                                   << "";
        QTest::newRow("custom") << "/data/x/"
                                << "custom" << QDir::toNativeSeparators("/data/x/");
    }
    void shownSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, option);
        QFETCH(QString, link);
        cSetDownloadPath(setting);
        DownloadPathBox *box = shown();
        QCOMPARE(checkedOption(box), option);
        QCOMPARE(box->pathLink()->isHidden(), link.isEmpty());
        QCOMPARE(box->pathLink()->text(), link);
    }

    void longPathElided() {
        cSetDownloadPath("/data/" + QString(200, 'x') + "/");
        DownloadPathBox *box = shown();
        QVERIFY(box->pathLink()->text().endsWith(QChar(0x2026)));
        QVERIFY(box->pathLink()->text().size() < 100);
    }

    // Choosing the custom option asks for a folder: chosen, it is stored with a "/" on Save;
    // cancelled, the previous option is checked again and Save stores what it means. Only
    // Save stores anything; the dialog starts in the stored folder and the remembered one
    // comes back.
    void customChoice_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("start");
        QTest::newRow("chosen") << ""
                                << "/data/D"
                                << "custom"
                                << "/data/D/"
                                << "/last";
        QTest::newRow("cancelled, default") << ""
                                            << ""
                                            << "default"
                                            << ""
                                            << "/last";
        QTest::newRow("cancelled, temporary") << "tmp"
                                              << ""
                                              << "temporary"
                                              << "tmp"
                                              << "tmp";
    }
    void customChoice() {
        QFETCH(QString, setting);
        QFETCH(QString, answer);
        QFETCH(QString, option);
        QFETCH(QString, stored);
        QFETCH(QString, start);
        cSetDownloadPath(setting);
        _dialog.answer = answer;
        DownloadPathBox *box = shown();
        box->customOption()->onClicked();
        QCOMPARE(_dialog.shown, QStringList{"Choose download path | " + start});
        QCOMPARE(cDialogLastPath(), QStringLiteral("/last"));
        QCOMPARE(checkedOption(box), option);
        QCOMPARE(cDownloadPath(), setting);
        QSignalSpy closed(box, &LayeredWidget::closed);
        box->saveButton()->clicked();
        QCOMPARE(cDownloadPath(), stored);
        QCOMPARE(closed.size(), 1);
    }

    // A custom folder, then the temporary option, then Save: "tmp"; back to the custom
    // option asks for a folder again. The path row counts in the height only while the
    // custom option is checked.
    void switchingOptions() {
        cSetDownloadPath(QString());
        _dialog.answer = QStringLiteral("/data/D");
        DownloadPathBox *box = shown();
        const int plain = box->maxHeight();
        box->customOption()->onClicked();
        QCOMPARE(checkedOption(box), QStringLiteral("custom"));
        QVERIFY(!box->pathLink()->isHidden());
        QCOMPARE(box->maxHeight(), plain + st::downloadPathSkip + box->pathLink()->height());
        box->tempOption()->onClicked();
        QCOMPARE(box->path(), QStringLiteral("tmp"));
        QVERIFY(box->pathLink()->isHidden());
        QCOMPARE(box->maxHeight(), plain);
        _dialog.answer.clear();
        box->customOption()->onClicked();
        QCOMPARE(_dialog.shown.size(), 2);
        QCOMPARE(checkedOption(box), QStringLiteral("temporary"));
        box->saveButton()->clicked();
        QCOMPARE(cDownloadPath(), QStringLiteral("tmp"));
    }

    void cancelStoresNothing() {
        cSetDownloadPath(QStringLiteral("/data/x/"));
        DownloadPathBox *box = shown();
        box->tempOption()->onClicked();
        box->cancelButton()->clicked();
        QCOMPARE(cDownloadPath(), QStringLiteral("/data/x/"));
    }
};

QTEST_MAIN(TestDownloadPathBox)
#include "tst_downloadpathbox.moc"
