// A window with one text input, chosen on the command line: "flat" (a flat input with a
// placeholder), "password" (the flat password input), "phone" (the phone input for the
// country code 1, with the test double of the phone pattern table), "masked" (the masked
// password field), "labelled" (the box inputs: a one-line field above a growing area, with
// emoji drawn by the media registry's test double as squares of their own colours; both are
// reported, the field as "input" and the area as "area", and the grinning face's colour) or
// "textarea" (the message text area, reported as "input", with emoji drawn as in "labelled",
// a button "mention" that chooses the member "@John" (u1001) for the start being typed, and a
// side label with the parsed links and the @-list, also reported as "links" and "atlist"). It
// reports on standard output, one line each, where the input is on the screen, every changed() with
// the input's last text (its length for a password), and every popup menu that opens, with its
// place, so that a driver can click and type with the X server's own input and read the outcome.
// Runs on the real clock with the real animation timers.

#include "lang/translator.h"
#include "support/fakes/FakeMediaServices.h"
#include "support/fakes/FakePhoneNumberParser.h"
#include "ui/animation/animation.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/inputs/flatinput.h"
#include "ui/inputs/flattextarea.h"
#include "ui/inputs/inputarea.h"
#include "ui/inputs/inputfield.h"
#include "ui/inputs/passwordfield.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace TestSupport;

namespace {

void galleryReport(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void galleryReportGeometry(const QString &name, QWidget *w) {
    const QPoint global = w->mapToGlobal(QPoint());
    galleryReport(QStringLiteral("geometry %1 %2 %3 %4 %5")
                      .arg(name)
                      .arg(global.x())
                      .arg(global.y())
                      .arg(w->width())
                      .arg(w->height()));
}

// Calls back once the widget's window is shown on the screen.
void galleryWhenExposed(QWidget *widget, std::function<void()> callback) {
    auto *poll = new QTimer(widget);
    QObject::connect(poll, &QTimer::timeout, [widget, poll, callback] {
        const QWindow *window = widget->window()->windowHandle();
        if (window && window->isExposed()) {
            poll->deleteLater();
            callback();
        }
    });
    poll->start(20);
}

// Reports the popup menus that show, and any plain menu (which the inputs must never show).
class MenuWatcher : public QObject {
protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show) {
            if (auto *menu = qobject_cast<PopupMenu *>(o)) {
                galleryWhenExposed(menu, [menu] {
                    galleryReportGeometry(QStringLiteral("menu"), menu);
                    galleryReport(QStringLiteral("menu shown"));
                });
            } else if (qobject_cast<QMenu *>(o)) {
                galleryReport(QStringLiteral("plain menu shown"));
            }
        }
        return false;
    }
};

style::flatInput galleryFlatStyle(const style::flatInput &base) {
    style::flatInput st = base;
    st.width = 320;
    st.height = 40;
    st.textMargins = QMargins(12, 10, 12, 8);
    st.borderWidth = 1;
    st.borderColor = style::Color(220, 220, 220);
    st.borderActiveColor = style::Color(98, 192, 247);
    st.placeholderColor = style::Color(170, 170, 170);
    st.placeholderActiveColor = style::Color(150, 150, 150);
    st.textColor = style::Color(0, 0, 0);
    st.icon = style::sprite();
    return st;
}

// The colour the media double draws the grinning face in.
void galleryReportGrin() {
    const QString grin = QString::fromUcs4(U"\U0001F600");
    int length = 0;
    galleryReport(QStringLiteral("emoji ") +
                  FakeMediaServices::emojiColor(
                      emojiFromText(grin.constData(), grin.constData() + grin.size(), length))
                      .name());
}

// Shows the window, reports where its parts are (and the grinning face's colour, when asked)
// and "ready" once it is on the screen, and runs the program.
int galleryRun(QApplication &app, QWidget &window, const QVector<QPair<QString, QWidget *>> &parts,
               bool grin) {
    window.show();
    galleryWhenExposed(&window, [parts, grin] {
        for (const auto &part : parts) galleryReportGeometry(part.first, part.second);
        if (grin) galleryReportGrin();
        galleryReport(QStringLiteral("ready"));
    });
    const int result = app.exec();
    anim::stopManager();
    style::stopManager();
    return result;
}

// The box inputs, reported as "input" (the field) and "area", with their changes and every
// height change of the area.
int labelledGallery(QApplication &app, QWidget &window, const style::InputField &fieldStyle) {
    style::InputArea areaStyle = st::newGroupDescription;
    areaStyle.width = 320;
    window.resize(400, 300);
    auto *field = new InputField(&window, fieldStyle, QStringLiteral("Group name"));
    field->move(40, 30);
    auto *area = new InputArea(&window, areaStyle, QStringLiteral("Description"));
    area->move(40, 90);
    QObject::connect(field, &InputField::changed,
                     [field] { galleryReport(QStringLiteral("changed ") + field->getLastText()); });
    QObject::connect(area, &InputArea::changed, [area] {
        QString text = area->getLastText();
        galleryReport(QStringLiteral("changed area ") +
                      text.replace(QLatin1Char('\n'), QLatin1String("\\n")));
    });
    QObject::connect(area, &InputArea::resized, [area] {
        galleryReport(QStringLiteral("resized area %1").arg(area->height()));
    });
    return galleryRun(app, window,
                      {{QStringLiteral("input"), field}, {QStringLiteral("area"), area}}, true);
}

// The message text area with the mention button and the side label of its links and @-list.
// The links are parsed again at every change of the text.
int textareaGallery(QApplication &app, QWidget &window) {
    style::flatTextarea st = st::taMsgField;
    st.width = 320;
    st.textMargins = QMargins(6, 6, 6, 6);
    st.bgColor = style::Color(255, 255, 255);
    st.textColor = style::Color(0, 0, 0);
    st.placeholderColor = style::Color(170, 170, 170);
    st.placeholderActiveColor = style::Color(150, 150, 150);
    window.resize(620, 300);
    auto *area = new FlatTextarea(&window, st, QStringLiteral("Write a message..."));
    area->move(40, 30);
    area->setMinHeight(40);
    area->setMaxHeight(160);
    auto *mention = new QPushButton(QStringLiteral("@John"), &window);
    mention->setFocusPolicy(Qt::NoFocus);
    mention->setGeometry(40, 220, 100, 30);
    auto *side = new QLabel(&window);
    side->setGeometry(380, 30, 220, 200);
    side->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    side->setWordWrap(true);
    const auto showLists = [area, side] {
        const QString links = area->linksList().join(QLatin1Char(' '));
        const QString at = area->getATList().join(QLatin1Char(' '));
        side->setText(QStringLiteral("Links: %1\n@-list: %2").arg(links, at));
        galleryReport(QStringLiteral("links ") + links);
        galleryReport(QStringLiteral("atlist ") + at);
    };
    QObject::connect(area, &FlatTextarea::changed, [area] {
        QString text = area->getLastText();
        galleryReport(QStringLiteral("changed ") +
                      text.replace(QLatin1Char('\n'), QLatin1String("\\n")));
        area->parseLinks();
    });
    QObject::connect(area, &FlatTextarea::linksChanged, showLists);
    QObject::connect(mention, &QPushButton::clicked, [area, showLists] {
        area->onMentionHashtagOrBotCommandInsert(QStringLiteral("@John"), QStringLiteral("u1001"));
        showLists();
    });
    showLists();
    return galleryRun(
        app, window, {{QStringLiteral("input"), area}, {QStringLiteral("mention"), mention}}, true);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QString choice = app.arguments().value(1);
    if (choice != QLatin1String("flat") && choice != QLatin1String("password") &&
        choice != QLatin1String("phone") && choice != QLatin1String("masked") &&
        choice != QLatin1String("labelled") && choice != QLatin1String("textarea")) {
        std::fprintf(stderr, "usage: %s flat|password|phone|masked|labelled|textarea\n", argv[0]);
        return 2;
    }
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                          QLatin1String(name));
    }
    // The edit menus' texts from the language table, as the program installs them.
    Translator translator;
    app.installTranslator(&translator);
    style::startManager();
    anim::startManager();
    emojiInit();
    FakeMediaServices media;
    ScopedMediaServices useMedia(&media);
    ScopedPhoneNumberParser useParser(&fakePhoneNumberParse);
    MenuWatcher watcher;
    app.installEventFilter(&watcher);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessaly input gallery"));
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.setGeometry(0, 0, 400, 120);

    style::InputField maskedStyle = st::defaultInputField;
    maskedStyle.width = 320;
    if (choice == QLatin1String("labelled")) {
        return labelledGallery(app, window, maskedStyle);
    }
    if (choice == QLatin1String("textarea")) return textareaGallery(app, window);
    QLineEdit *input = nullptr;
    if (choice == QLatin1String("flat")) {
        input = new FlatInput(&window, galleryFlatStyle(st::inpIntroName),
                              QStringLiteral("Search by name or number"));
    } else if (choice == QLatin1String("password")) {
        input = new PasswordFlatInput(&window, galleryFlatStyle(st::inpIntroPassword),
                                      QStringLiteral("Your password"));
    } else if (choice == QLatin1String("phone")) {
        auto *phone = new PhonePartInput(&window, galleryFlatStyle(st::inpIntroPhone));
        phone->onChooseCode(QStringLiteral("1"));
        input = phone;
    } else {
        input = new PasswordField(&window, maskedStyle, QStringLiteral("Passcode"));
    }
    input->move(40, 40);
    // Every change by the user, with the last text (its length for a password).
    const auto reportChange = [input] {
        const QString last = qobject_cast<FlatInput *>(input)
                                 ? static_cast<FlatInput *>(input)->getLastText()
                                 : static_cast<MaskedInputField *>(input)->getLastText();
        galleryReport(input->echoMode() == QLineEdit::Normal
                          ? QStringLiteral("changed ") + last
                          : QStringLiteral("changed, %1 characters").arg(last.size()));
    };
    if (auto *flat = qobject_cast<FlatInput *>(input)) {
        QObject::connect(flat, &FlatInput::changed, reportChange);
    } else {
        QObject::connect(static_cast<MaskedInputField *>(input), &MaskedInputField::changed,
                         reportChange);
    }

    return galleryRun(app, window, {{QStringLiteral("input"), input}}, false);
}
