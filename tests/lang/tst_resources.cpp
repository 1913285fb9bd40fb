// The shipped Chinese language file and its cover, loaded as the application loads them.

#include "core/settings.h"
#include "lang/datewords.h"
#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"
#include "support/fakes/FakeClock.h"

#include <QDate>
#include <QDateTime>
#include <QResource>
#include <QtTest>

namespace {

// The prefix ":/" makes these paths Qt resources, compiled into the program and not read from
// disk.
const QString kMain = QStringLiteral(":/langs/lang_zh.strings");
const QString kCover = QStringLiteral(":/langs/lang_zh_cover.strings");

} // namespace

// Reads the two shipped files first with requests, which fill found() only, and then applies them
// to the table that the whole process shares. The order matters: the first test expects the
// built-in "OK" for lng_box_ok, so it has to run before applyingWithTheCover().
class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    // This has to come before the first load, since the loaders open resource paths.
    void initTestCase() { langInitResources(); }

    // Previews read a few keys without touching the table.
    void readingTheOtherLanguage() {
        LangLoaderPlain preview(kMain,
                                LangLoaderRequest(lng_sure_save_language, lng_box_ok, lng_cancel));
        QVERIFY(preview.errors().isEmpty());
        QCOMPARE(preview.found().size(), 3);
        QCOMPARE(preview.found().value(lng_box_ok), QStringLiteral("\u786E\u5B9A"));
        QCOMPARE(QString(lang(lng_box_ok)), QStringLiteral("OK"));

        LangLoaderPlain link(kMain, LangLoaderRequest(lng_switch_to_this));
        QCOMPARE(link.found().value(lng_switch_to_this),
                 QStringLiteral("\u5207\u6362\u5230\u4E2D\u6587"));
    }

    void coverGivesItsKeysAgain() {
        LangLoaderPlain cover(kCover, LangLoaderRequest(lngkeys_cnt));
        QVERIFY(cover.errors().isEmpty());
        // The number is that of the keys in the cover file; it changes when an entry is added or
        // removed there.
        QCOMPARE(cover.found().size(), 22);
        // The main file is stored compressed, the cover as it is.
        QVERIFY(QResource(kMain).compressionAlgorithm() != QResource::NoCompression);
        QCOMPARE(QResource(kCover).compressionAlgorithm(), QResource::NoCompression);
    }

    void applyingWithTheCover() {
        LangLoaderPlain loader(kMain, LangLoaderRequest(), kCover);
        QVERIFY2(loader.errors().isEmpty(), qPrintable(loader.errors()));
        // Missing keys are allowed and fill the warnings too, so only the phrase of refused values
        // is looked for.
        QVERIFY(!loader.warnings().contains(QLatin1String("not using value")));
        QCOMPARE(QString(lang(lng_language_name)), QStringLiteral("\u4E2D\u6587"));
        // Given by both files: the cover wins.
        QCOMPARE(QString(lang(lng_app_name)), QStringLiteral("Tessaly \u4F01\u4E1A\u7248"));
        QCOMPARE(QString(lang(lng_profile_nickname)), QStringLiteral("\u59D3\u540D"));
        QCOMPARE(QString(langOriginal(lng_app_name)), QStringLiteral("Tessaly"));
        // Keys neither file gives keep their built-in texts.
        QCOMPARE(QString(lang(lng_fetching_info)), QStringLiteral("Fetching message..."));

        QCOMPARE(QString(lng_reconnecting(lt_count, 5)),
                 QStringLiteral("5 \u79D2\u540E\u91CD\u65B0\u8FDE\u63A5..."));
        // A replacement text of "%1" must come through unchanged.
        QCOMPARE(QString(lng_mac_menu_about_norvello(lt_norvello, "%1")),
                 QStringLiteral("\u5173\u4E8E %1"));

        // The clock stands at noon on 10 February 2018. A day in 2018 is therefore written without
        // its year, and the one in 2016 with it.
        TestSupport::FakeClock clock(
            1000, int32(QDateTime(QDate(2018, 2, 10), QTime(12, 0)).toSecsSinceEpoch()));
        // The clock is declared first and so outlives useClock, which points to it.
        TestSupport::ScopedClock useClock(&clock);
        cSetLang(1);
        QCOMPARE(QString(langDayOfMonth(QDate(2018, 3, 5))), QStringLiteral("3\u67085\u65E5"));
        QCOMPARE(QString(langDayOfMonth(QDate(2016, 3, 5))),
                 QStringLiteral("2016\u5E743\u67085\u65E5"));
        // 11 February 2018 was a Sunday.
        QCOMPARE(QString(langDayOfWeek(QDate(2018, 2, 11))), QStringLiteral("\u5468\u65E5"));
    }
};

QTEST_GUILESS_MAIN(ResourcesTest)
#include "tst_resources.moc"
