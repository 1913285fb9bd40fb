// The toolkit's own texts served from the language table.

#include "core/settings.h"
#include "lang/lang.h"
#include "lang/translator.h"

#include <QtTest>

// Asks a Translator directly, without installing it in an application, and compares its answers
// with the language table. The platform is a setting of the whole process, so the rows set it
// themselves.
class TranslatorTest : public QObject {
    Q_OBJECT

private slots:
    void translate_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        // A value of -2 means that the key's text has a tag, so the answer is compared with the
        // "tagged" column instead of the plain text.
        QTest::addColumn<int>("key"); // -1: a null answer
        QTest::addColumn<QString>("tagged");
        const auto row = [](const QByteArray &name, int platform, const char *context,
                            const char *source, int key, const QString &tagged = QString()) {
            QTest::newRow(name.constData())
                << platform << QByteArray(context) << QByteArray(source) << key << tagged;
        };
        row("services", 1, "QMenuBar", "Services", lng_mac_menu_services);
        // The toolkit puts the application's name in place of %1 itself, so the answer must still
        // contain it.
        row("hide", 1, "QMenuBar", "Hide %1", -2, QStringLiteral("Hide %1"));
        row("hide others", 1, "QMenuBar", "Hide Others", lng_mac_menu_hide_others);
        row("show all", 1, "QMenuBar", "Show All", lng_mac_menu_show_all);
        row("preferences", 1, "QMenuBar", "Preferences...", lng_mac_menu_preferences);
        row("quit", 1, "QMenuBar", "Quit %1", -2, QStringLiteral("Quit %1"));
        row("about", 1, "QMenuBar", "About %1", -2, QStringLiteral("About %1"));
        for (const char *context : {"QWidgetTextControl", "QLineEdit"}) {
            const QByteArray c(context);
            // The explicit QByteArray finishes the joined name before the lambda returns, even
            // where Qt's string builder makes + yield a mere expression.
            const auto name = [&](const char *what) { return QByteArray(c + ' ' + what); };
            // Undo and redo have a key for each platform: 0, 1 and 2 stand for Windows, Mac and
            // Linux.
            row(name("undo windows"), 0, context, "&Undo", lng_wnd_menu_undo);
            row(name("undo mac"), 1, context, "&Undo", lng_mac_menu_undo);
            row(name("undo linux"), 2, context, "&Undo", lng_linux_menu_undo);
            row(name("redo windows"), 0, context, "&Redo", lng_wnd_menu_redo);
            row(name("redo mac"), 1, context, "&Redo", lng_mac_menu_redo);
            row(name("redo linux"), 2, context, "&Redo", lng_linux_menu_redo);
            // From here on the Mac menu's keys also answer on platforms 0 and 2.
            row(name("cut"), 2, context, "Cu&t", lng_mac_menu_cut);
            row(name("copy"), 0, context, "&Copy", lng_mac_menu_copy);
            row(name("paste"), 2, context, "&Paste", lng_mac_menu_paste);
            row(name("delete"), 2, context, "Delete", lng_mac_menu_delete);
            row(name("select all"), 0, context, "Select All", lng_mac_menu_select_all);
        }
        row("unicode menu", 2, "QUnicodeControlCharacterMenu", "Insert Unicode control character",
            lng_menu_insert_unicode);
        // The source must match to the letter, ampersand and case included, and the context must
        // match with it: a text known in one context is unknown in another.
        row("undo without &", 1, "QLineEdit", "Undo", -1);
        row("lower-case services", 1, "QMenuBar", "services", -1);
        row("copy elsewhere", 1, "QTextEdit", "&Copy", -1);
        row("menu bar text in a line edit", 1, "QLineEdit", "Services", -1);
        row("edit text in the menu bar", 1, "QMenuBar", "&Copy", -1);
        row("unknown", 1, "QMenuBar", "", -1);
    }
    void translate() {
        QFETCH(int, platform);
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, key);
        QFETCH(QString, tagged);
        cSetPlatform(platform);
        const Translator translator;
        const QString result = translator.translate(context.constData(), source.constData());
        if (key == -1) {
            // Null and not merely empty: Qt takes a null answer as "no translation" and goes on to
            // the source text, while an empty one would blank the caption.
            QVERIFY(result.isNull());
            return;
        }
        // The cast to LangKey is reached only for real keys, as -1 has returned above and -2 takes
        // the other branch.
        QCOMPARE(result, key == -2 ? tagged : QString(lang(LangKey(key))));
        // Two empty texts would compare equal, so a key without text is caught here.
        QVERIFY(!result.isEmpty());
        // Sources such as "&Undo" carry a shortcut mark that the answers must not have.
        QVERIFY(!result.contains(QLatin1Char('&')));
    }

    // Each call passes one valid argument, so the null answer can only come from the null pointer.
    void nullArgumentsAreUnknown() {
        const Translator translator;
        QVERIFY(translator.translate(nullptr, "Services").isNull());
        QVERIFY(translator.translate("QMenuBar", nullptr).isNull());
    }
};

QTEST_GUILESS_MAIN(TranslatorTest)
#include "tst_translator.moc"
