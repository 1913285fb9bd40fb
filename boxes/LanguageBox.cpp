/*
 * Offers the languages as radio buttons and restarts the program in the one the user confirms. A
 * changed button leads through onChange() to askLanguageRestart(), and its confirmation to
 * restartInLanguage(), which stores the choice. Until then cLang() remains the language in use,
 * and the buttons are compared with it. LangLoaderPlain reads the language files for the captions,
 * the question's texts and the hidden check.
 */
#include "boxes/LanguageBox.h"

#include "app/appaccessors.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"
#include "storage/localstorage.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"

#include <QMouseEvent>

namespace {

const QString kGroup = QStringLiteral("lang");

// The index goes into LanguageCodes unchecked, so callers must keep it within the table.
QString resourceOf(int index) {
    return QStringLiteral(":/langs/lang_") + QString::fromLatin1(LanguageCodes[index]) +
           QStringLiteral(".strings");
}

// The file a language's texts are read from: none for the built-in English.
QString fileOf(int value) {
    // -1 is the custom file, its path held in the settings. 0 and values out of range end in the
    // empty name, which askLanguageRestart() takes as nothing to load.
    if (value == -1) return cLangFile();
    if (value > 0 && value < kLanguageCount) return resourceOf(value);
    return QString();
}

} // namespace

LanguageBox::LanguageBox()
    : AbstractBox(st::boxWideWidth),
      _done(new BoxButton(this, lang(lng_box_ok), st::defaultBoxButton)) {
    langInitResources();
    const bool haveTest = (cLang() == -1);
    int y = st::boxTitleHeight + st::boxOptionListPadding.top();
    const int x = st::boxPadding.left() + st::boxOptionListPadding.left();
    const auto add = [&](int value, const QString &caption) {
        auto *button =
            new Radiobutton(this, kGroup, value, caption, value == cLang(), st::langsButton);
        button->move(x, y);
        y += button->height() + st::boxOptionListPadding.top();
        // Connected after construction, so the check mark set there does not count as a choice.
        connect(button, &Radiobutton::changed, this, &LanguageBox::onChange);
        _langs.append(button);
    };
    if (haveTest) add(-1, QStringLiteral("Custom Lang"));
    for (int i = 0; i < kLanguageCount; ++i) {
        QString caption;
        if (i == 0) {
            caption = langOriginal(lng_language_name);
        } else {
            // The caption is read from the language's own file; if the file lacks it, a code xx
            // gives "xx language".
            const LangLoaderPlain loader(resourceOf(i), LangLoaderRequest(lng_language_name));
            caption =
                loader.found().value(lng_language_name, QString::fromLatin1(LanguageCodes[i]) +
                                                            QStringLiteral(" language"));
        }
        add(i, caption);
    }

    // Each button takes its height plus the gap above it. With a gap of 10 and buttons 30 high,
    // two of them end 80 below the title, which is 2 * (10 + 30).
    resizeMaxHeight(st::langsWidth,
                    st::boxTitleHeight +
                        _langs.size() * (st::boxOptionListPadding.top() + st::langsButton.height) +
                        st::boxOptionListPadding.bottom() + st::boxPadding.bottom() +
                        st::boxButtonPadding.top() + _done->height() +
                        st::boxButtonPadding.bottom());
    connect(_done, &Button::clicked, this, &AbstractBox::onClose);
    placeButtons(_done, nullptr);
    prepare();
}

// The buttons are also children of the box; Qt takes a deleted child off its parent's list, so
// they are not freed twice.
LanguageBox::~LanguageBox() { qDeleteAll(_langs); }

void LanguageBox::onChange() {
    if (isHidden()) return;
    for (Radiobutton *button : _langs) {
        // The checked state decides, not the sender, so it does not matter which button raised the
        // signal. The language in use needs no restart and therefore no question.
        if (!button->checked() || button->val() == cLang()) continue;
        ConfirmBox *box = askLanguageRestart(button->val());
        connect(box, &LayeredWidget::closed, this, &LanguageBox::onRestore);
        return;
    }
}

void LanguageBox::onRestore() {
    for (Radiobutton *button : _langs) {
        if (button->val() == cLang()) button->setChecked(true);
    }
}

void LanguageBox::onSave() {
    for (Radiobutton *button : _langs) {
        if (!button->checked()) continue;
        restartInLanguage(button->val());
        return;
    }
}

QString LanguageBox::checkReport(const QString &code, const QString &errors,
                                 const QString &warnings) {
    const QString lang = QStringLiteral("Lang \"") + code + QLatin1Char('"');
    if (!errors.isEmpty()) {
        return lang + QStringLiteral(" error :(\n\nError: ") + errors;
    }
    if (!warnings.isEmpty()) {
        QString shown = warnings;
        // A text of 256 characters is shown whole; one of 300 becomes its first 253 and three
        // dots, 256 again. Errors are not cut.
        if (shown.size() > kMaxWarningsLength) {
            shown = shown.left(kMaxWarningsLength - 3) + QStringLiteral("...");
        }
        return lang + QStringLiteral(" warnings :(\n\nWarnings: ") + shown;
    }
    return QString();
}

// The report waits on top of this box instead of replacing it: showing a new layer would delete
// the box inside its own press handler.
void LanguageBox::mousePressEvent(QMouseEvent *e) {
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if ((e->modifiers() & all) != all) return;
    // Starts at 1 because English is built in and has no file here, which is also why the success
    // text counts one language less. The first file with a report ends the check.
    for (int i = 1; i < kLanguageCount; ++i) {
        const LangLoaderPlain loader(resourceOf(i), LangLoaderRequest(lngkeys_cnt));
        const QString report =
            checkReport(QString::fromLatin1(LanguageCodes[i]), loader.errors(), loader.warnings());
        if (!report.isEmpty()) {
            Ui::replaceLayer(new InformBox(report));
            return;
        }
    }
    Ui::replaceLayer(new InformBox(
        QStringLiteral("Everything seems great in all %1 languages!").arg(kLanguageCount - 1)));
}

void LanguageBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_languages));
}

void LanguageBox::hideAll() {
    AbstractBox::hideAll();
    _done->hide();
    for (Radiobutton *button : _langs) button->hide();
}

void LanguageBox::showAll() {
    AbstractBox::showAll();
    _done->show();
    for (Radiobutton *button : _langs) button->show();
}

ConfirmBox *askLanguageRestart(int value) {
    // The built-in texts are the fallback key by key: a file with only the question still gets the
    // built-in button captions.
    QString question = langOriginal(lng_sure_save_language);
    QString ok = langOriginal(lng_box_ok);
    QString cancel = langOriginal(lng_cancel);
    const QString file = fileOf(value);
    if (!file.isEmpty()) {
        const LangLoaderPlain loader(
            file, LangLoaderRequest(lng_sure_save_language, lng_box_ok, lng_cancel));
        const QMap<LangKey, QString> found = loader.found();
        question = found.value(lng_sure_save_language, question);
        ok = found.value(lng_box_ok, ok);
        cancel = found.value(lng_cancel, cancel);
    }
    auto *box = new ConfirmBox(question, ok, st::defaultBoxButton, cancel, st::cancelBoxButton);
    // The value is captured by copy and the question box is the context, so confirming does not
    // need the LanguageBox to exist.
    QObject::connect(box, &ConfirmBox::confirmed, box, [value] { restartInLanguage(value); });
    Ui::replaceLayer(box);
    return box;
}

void restartInLanguage(int value) {
    cSetLang(value);
    // The next start takes its language from the settings, so they are written before the quit.
    Local::writeSettings();
    cSetRestarting(true);
    cSetRestartingToSettings(true);
    App::quit();
}
