// The language box: the buttons and what starts checked, the confirmation in the chosen
// language (from its file, or the built-in texts for English), cancelling back to the current
// language, the custom file's entry, and the hidden check's report of a file's errors and
// warnings (a long warnings text cut).

#include "app/appaccessors.h"
#include "boxes/LanguageBox.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"
#include "storage/localstorage.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

QList<int> checkedValues(const LanguageBox *box) {
    QList<int> out;
    for (const Radiobutton *button : box->buttons())
        if (button->checked()) out << button->val();
    return out;
}

QStringList values(const LanguageBox *box) {
    QStringList out;
    for (const Radiobutton *button : box->buttons()) out << QString::number(button->val());
    return out;
}

Radiobutton *buttonOf(const LanguageBox *box, int value) {
    for (Radiobutton *button : box->buttons())
        if (button->val() == value) return button;
    return nullptr;
}

QString messageOf(LayeredWidget *widget) {
    auto *confirm = qobject_cast<ConfirmBox *>(widget);
    return confirm ? confirm->message().text().original() : QString();
}

} // namespace

class TestLanguageBox : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkingDir> _dir;
    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;

    LanguageBox *shown() {
        auto *box = new LanguageBox();
        Ui::showLayer(box);
        _env->step(300);
        return box;
    }

private slots:
    void initTestCase() {
        _dir = std::make_unique<TempWorkingDir>();
        _env = std::make_unique<WidgetTestEnv>();
        langInitResources();
    }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
        cSetLang(-2);
        cSetLangFile(QString());
    }
    void cleanupTestCase() {
        _env.reset();
        _dir.reset();
    }

    // One button per language with its own name (the custom file's first, when in use); the
    // one of the setting is checked, none when the setting was never made.
    void startState_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("never chosen") << -2 << QStringList{"0", "1"} << QList<int>();
        QTest::newRow("English") << 0 << QStringList{"0", "1"} << QList<int>{0};
        QTest::newRow("Chinese") << 1 << QStringList{"0", "1"} << QList<int>{1};
        QTest::newRow("custom file") << -1 << QStringList{"-1", "0", "1"} << QList<int>{-1};
    }
    void startState() {
        QFETCH(int, setting);
        QFETCH(QStringList, values);
        QFETCH(QList<int>, checked);
        cSetLang(setting);
        LanguageBox *box = shown();
        QCOMPARE(::values(box), values);
        QCOMPARE(checkedValues(box), checked);
        QCOMPARE(box->width(), int(st::langsWidth));
        // Rows one under the other, in the order of the values.
        for (int i = 1; i < box->buttons().size(); ++i)
            QVERIFY(box->buttons()[i]->y() > box->buttons()[i - 1]->y());
    }

    // The captions: the built-in name of English, the name the Chinese file gives.
    void captions() {
        cSetLang(0);
        LanguageBox *box = shown();
        const QImage shot = box->grab().toImage();
        QVERIFY(!shot.isNull());
        const LangLoaderPlain zh(QStringLiteral(":/langs/lang_zh.strings"),
                                 LangLoaderRequest(lng_language_name));
        QCOMPARE(zh.found().value(lng_language_name), QStringLiteral("中文"));
        QCOMPARE(langOriginal(lng_language_name), QStringLiteral("English"));
    }

    // Choosing the current language does nothing; another asks in that language, on the
    // layer in the box's place; cancelling checks the current one again.
    void chooseAndCancel_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("question");
        QTest::newRow("to Chinese") << 0 << 1 << QStringLiteral("Tessaly 将重新启动\n以切换语言");
        QTest::newRow("to English") << 1 << 0 << QString(langOriginal(lng_sure_save_language));
    }
    void chooseAndCancel() {
        QFETCH(int, setting);
        QFETCH(int, chosen);
        QFETCH(QString, question);
        cSetLang(setting);
        LanguageBox *box = shown();
        sendClick(buttonOf(box, setting));
        QCOMPARE(_layer->current, box);
        QCOMPARE(checkedValues(box), QList<int>{setting});

        sendClick(buttonOf(box, chosen));
        QVERIFY(_layer->current != box);
        QCOMPARE(_layer->waiting, QList<LayeredWidget *>{box});
        QCOMPARE(messageOf(_layer->current), question);

        QTest::keyClick(_layer->current, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_layer->current, box);
        QCOMPARE(checkedValues(box), QList<int>{setting});
        QCOMPARE(cLang(), setting);
    }

    // With a custom file in use, choosing English asks in the built-in texts (not the custom
    // file's), and cancelling checks the custom entry again.
    void customFileInUse() {
        const QString path = QDir::current().filePath(QStringLiteral("custom.strings"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\"lng_sure_save_language\" = \"Restart in custom?\";\n");
        file.close();
        cSetLangFile(path);
        cSetLang(-1);
        LanguageBox *box = shown();
        sendClick(buttonOf(box, 0));
        QCOMPARE(messageOf(_layer->current), QString(langOriginal(lng_sure_save_language)));
        QTest::keyClick(_layer->current, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(checkedValues(box), QList<int>{-1});
    }

    // The hidden check's text: errors first; warnings whole up to 256 characters, longer ones
    // cut to 253 and "...", 256 in all.
    void checkReport_data() {
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("warnings");
        QTest::addColumn<QString>("report");
        const QString w256(256, QLatin1Char('w'));
        const QString w257 = w256 + QLatin1Char('x');
        QTest::newRow("clean") << QString() << QString() << QString();
        QTest::newRow("errors") << "Bad key!"
                                << "ignored"
                                << "Lang \"zh\" error :(\n\nError: Bad key!";
        QTest::newRow("256 whole")
            << QString() << w256 << "Lang \"zh\" warnings :(\n\nWarnings: " + w256;
        QTest::newRow("257 cut") << QString() << w257
                                 << "Lang \"zh\" warnings :(\n\nWarnings: " +
                                        QString(253, QLatin1Char('w')) + "...";
    }
    void checkReport() {
        QFETCH(QString, errors);
        QFETCH(QString, warnings);
        QFETCH(QString, report);
        QCOMPARE(LanguageBox::checkReport(QStringLiteral("zh"), errors, warnings), report);
    }

    // Only a press with Control, Alt and Shift runs the check; it reports the built-in file.
    void hiddenCheck() {
        cSetLang(0);
        LanguageBox *box = shown();
        QMouseEvent plain(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(box, &plain);
        QCOMPARE(_layer->current, box);

        QMouseEvent all(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QApplication::sendEvent(box, &all);
        QVERIFY(qobject_cast<InformBox *>(_layer->current));
        const LangLoaderPlain zh(QStringLiteral(":/langs/lang_zh.strings"),
                                 LangLoaderRequest(lngkeys_cnt));
        QString expected = LanguageBox::checkReport("zh", zh.errors(), zh.warnings());
        if (expected.isEmpty()) expected = "Everything seems great in all 1 languages!";
        QCOMPARE(messageOf(_layer->current), expected);
    }

    // Confirming saves the choice to the settings file, raises the restart into the settings
    // page and quits. Last: the program is quitting after it.
    void saveRestarts() {
        InitOpenSSL openssl; // the settings file's key is random
        Local::readSettings();
        cSetLang(0);
        cSetRestarting(false);
        cSetRestartingToSettings(false);
        LanguageBox *box = shown();
        sendClick(buttonOf(box, 1));
        auto *confirm = qobject_cast<ConfirmBox *>(_layer->current);
        QVERIFY(confirm);
        sendClick(confirm->confirmButton());
        QCOMPARE(cLang(), 1);
        QVERIFY(cRestarting());
        QVERIFY(cRestartingToSettings());
        QVERIFY(App::quiting());
        // What the file holds comes back on reading it.
        cSetLang(0);
        Local::readSettings();
        QCOMPARE(cLang(), 1);
        Local::stop();
    }
};

QTEST_MAIN(TestLanguageBox)
#include "tst_languagebox.moc"
