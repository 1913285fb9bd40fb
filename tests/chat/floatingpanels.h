#pragma once

// The floating helpers over the composer gallery, wired as the chat screen wires them: the
// attach dropdown ("File", "Photo") on the attach buttons, the two drop overlays shown by a
// button of the gallery, the completion list and the member panel (opened by another button)
// over a stored group of twenty members (and the own account) with five topics.
// Header-only, for chat_composergallery.
//
// Prints, once the window is shown, "geometry <part> x y width height" for "attach" (the
// document button), "attachdropdown" (where the dropdown shows), "field", "dragbutton",
// "membersbutton", "dragsource" (a label that drags a file when pressed), "tile0" (the first
// tile of the open member panel) and "card" (the member card's size, at the tile's top left),
// and "handle" whenever the panel opens; then one line "chosen <text> <data>" for each
// completion chosen, "attach <row>" for each dropdown row clicked, "drop <file>" for each drop
// the chat area takes, "dropped" for each drop an overlay hands on, "tile <name>" for each
// member tile clicked and "member <name>" for each member the card hands on.

#include "app/AppPeerEnvironment.h"
#include "chat/DragArea.h"
#include "chat/Dropdown.h"
#include "chat/GroupMemberDropdown.h"
#include "chat/InputToolBar.h"
#include "chat/MentionsDropdown.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "storage/localdb.h"
#include "support/TempWorkingDir.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>

// The chat screen's side of a drag of files: the kind of drag, and the drop it takes.
class GalleryChatArea : public QWidget {
public:
    explicit GalleryChatArea(QWidget *parent) : QWidget(parent) { setAcceptDrops(true); }

    std::function<void(DragState)> dragged;
    std::function<void(const QString &)> taken;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (!e->mimeData()->hasUrls()) return;
        dragged(DragState::Files);
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { dragged(DragState::None); }
    void dropEvent(QDropEvent *e) override {
        dragged(DragState::None);
        if (!e->mimeData()->hasUrls()) return;
        e->acceptProposedAction();
        taken(e->mimeData()->urls().value(0).fileName());
    }
};

// A label that drags a file named "notes.txt" when pressed.
class GalleryDragSource : public QLabel {
public:
    explicit GalleryDragSource(QWidget *parent) : QLabel(QStringLiteral("Drag a file"), parent) {
        setStyleSheet(QStringLiteral("background: white; padding: 6px"));
        adjustSize();
    }

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/notes.txt"))});
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
};

class GalleryPanels {
public:
    using Report = std::function<void(const QString &)>;

    static constexpr const char *kGroup = "u1_20";

    GalleryPanels(QWidget *window, InputToolBar *composer, Report report)
        : _window(window), _composer(composer), _report(std::move(report)) {
        App::installPeerEnvironment(); // the members' round photos
        storePeers();
        InputToolBarText *bar = composer->textBar();

        _attach = new Dropdown(window);
        QObject::connect(_attach->addButton(new IconedButton(_attach, st::dropdownAttachDocument,
                                                             lang(lng_attach_file))),
                         &Button::clicked, [this] { _report(QStringLiteral("attach file")); });
        QObject::connect(_attach->addButton(new IconedButton(_attach, st::dropdownAttachPhoto,
                                                             lang(lng_attach_photo))),
                         &Button::clicked, [this] { _report(QStringLiteral("attach photo")); });
        _attach->hide();
        composer->installAttachEventFilter(_attach);

        // The chat area under everything else: it takes dragged files as the chat screen
        // does, with the drop overlays over it, and stands for the member panel's message list.
        _chatArea = new GalleryChatArea(window);
        _chatArea->lower();
        _chatArea->dragged = [this](DragState state) {
            layout();
            updateDragAreas(_documentArea, _photoArea, state);
        };
        _chatArea->taken = [this](const QString &file) { _report(QStringLiteral("drop ") + file); };

        _dragButton = new FlatButton(window, QStringLiteral("Drop overlay"), st::collapseButton);
        _dragButton->move(10, 10);
        _dragSource = new GalleryDragSource(window);
        _dragSource->move(window->width() - _dragSource->width() - 10, 10);
        _documentArea = new DragArea(_chatArea);
        _photoArea = new DragArea(_chatArea);
        for (DragArea *area : {_documentArea, _photoArea}) {
            area->hide();
            QObject::connect(area, &DragArea::dropped,
                             [this](const QMimeData *) { _report(QStringLiteral("dropped")); });
        }
        QObject::connect(_dragButton, &Button::clicked, [this] {
            _dragShown = !_dragShown;
            layout();
            updateDragAreas(_documentArea, _photoArea,
                            _dragShown ? DragState::Files : DragState::None);
        });

        _membersButton = new FlatButton(window, QStringLiteral("Members"), st::collapseButton);
        _membersButton->move(_dragButton->x() + _dragButton->width() + 10, _dragButton->y());
        // Over the buttons when open; its handle folds it away.
        _members = new GroupMemberDropdown(window);
        _members->hide();
        _members->watchMessageList(_chatArea);
        bar->installFieldEventFilter(_members);
        QObject::connect(_members->inner(), &GroupMemberInner::chosen,
                         [this](GroupMemberInner::memberInfo *member) {
                             _report(QStringLiteral("tile ") + member->name);
                         });
        QObject::connect(_members, &GroupMemberDropdown::chosen, [this](PeerName name) {
            _report(QStringLiteral("member ") + name);
            _members->hideStart();
        });
        QObject::connect(_membersButton, &Button::clicked, [this] {
            layout();
            if (_members->isHidden() || _members->hidingNow()) {
                _members->setGroup(Xmpp::peerData()->group(QLatin1String(kGroup)));
                _members->showStart();
                // Where the handle stands once the panel is down at the window's top.
                QWidget *handle = _members->toggle();
                const QPoint at = _window->mapToGlobal(handle->pos());
                _report(QStringLiteral("geometry handle %1 %2 %3 %4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(handle->width())
                            .arg(handle->height()));
            } else {
                _members->hideStart();
            }
        });

        _mentions = new MentionsDropdown(window);
        _mentions->hide();
        bar->installFieldEventFilter(_mentions);
        QObject::connect(bar->field(), &QTextEdit::cursorPositionChanged,
                         [this] { checkMention(); });
        QObject::connect(_mentions, &MentionsDropdown::chosen, [this](QString text, QString data) {
            _report(QStringLiteral("chosen %1 %2").arg(text, data));
            _composer->fieldMentionHashtagOrBotCommandInsert(text, data);
        });

        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            if (!_window->windowHandle() || !_window->windowHandle()->isExposed()) return;
            poll->stop();
            // After the gallery has placed the composer.
            QTimer::singleShot(0, [this] { reportGeometry(); });
        });
        poll->start(20);
    }

    ~GalleryPanels() {
        Xmpp::peerData()->clear();
        Local::DB::closeDB();
    }
    GalleryPanels(const GalleryPanels &) = delete;
    GalleryPanels &operator=(const GalleryPanels &) = delete;

private:
    void storePeers() {
        _dir = std::make_unique<TestSupport::TempWorkingDir>(false);
        if (!Local::DB::initDB(QStringLiteral("u1@example.org"), QByteArray(32, 'g'))) return;
        Xmpp::setSelf(QStringLiteral("u1"));
        // The completion list's first three by name are Ava, Emma and Finn.
        const QStringList nicks = {"Mia",  "Leo", "Ava",  "Noah", "Zoe",  "Liam", "Emma",
                                   "Finn", "Ivy", "Omar", "Gus",  "Hana", "Jon",  "Kai",
                                   "Lara", "Max", "Nora", "Pia",  "Rex",  "Tom"};
        QStringList members;
        for (int i = 0; i < nicks.size(); ++i) {
            Xmpp::User user(QStringLiteral("u%1").arg(i + 2));
            user.setNickname(nicks.at(i));
            user.setGender(i % 2 ? Xmpp::User::Male : Xmpp::User::Female);
            user.setRemark(QStringLiteral("Works on the gallery"));
            if (i % 3 == 0) user.setAlias(nicks.at(i) + QStringLiteral(" (mine)"));
            members << user.name();
        }
        Xmpp::User self(QStringLiteral("u1"));
        self.setNickname(QStringLiteral("Me"));
        Xmpp::Group group{QString::fromLatin1(kGroup)};
        group.setNickname(QStringLiteral("Gallery group"));
        group.setOwner(QStringLiteral("u1"));
        group.setMembers(members << QStringLiteral("u1"));
        TopicServer *topics = TopicServer::shareInstance();
        topics->setOwner(QStringLiteral("u1"));
        for (const char *t : {"release", "design", "lunch", "review", "roadmap"}) {
            topics->addTopic(QLatin1String(t), true);
        }
    }

    void layout() {
        const int chatBottom = _composer->y();
        const int top = _dragButton->y() + _dragButton->height() + 10;
        _documentArea->setGeometry(0, top, _window->width(), chatBottom - top);
        _photoArea->setGeometry(0, top, _window->width(), chatBottom - top);
        _mentions->setBoundings(QRect(0, 0, _window->width(), chatBottom));
        _chatArea->setGeometry(0, 0, _window->width(), chatBottom);
        _members->resize(_window->width(), _members->height());

        // Above the attach button, its bottom padding over the button's top, so that the
        // pointer goes from the button into the dropdown without leaving both.
        QWidget *document = _composer->textBar()->control(InputToolBarText::Control::Document);
        const QPoint at = document->mapTo(_window, QPoint(0, 0));
        _attach->move(at.x() - st::dropdownDef.padding.left(),
                      at.y() + st::dropdownDef.padding.bottom() - _attach->height());
    }

    void checkMention() {
        QString start;
        _composer->fieldGetMentionHashtagOrBotCommandInsert(start);
        if (start.startsWith(QLatin1Char('@')) || start.startsWith(QLatin1Char('#'))) {
            layout();
            _mentions->setAtList(_composer->atList());
            _mentions->showFiltered(Xmpp::peerData()->group(QLatin1String(kGroup)), start);
        } else if (!_mentions->isHidden()) {
            _mentions->hideStart();
        }
    }

    void reportGeometry() {
        layout();
        InputToolBarText *bar = _composer->textBar();
        reportOne(QStringLiteral("attach"), bar->control(InputToolBarText::Control::Document));
        reportOne(QStringLiteral("attachdropdown"), _attach);
        reportOne(QStringLiteral("field"), bar->field());
        reportOne(QStringLiteral("dragbutton"), _dragButton);
        reportOne(QStringLiteral("membersbutton"), _membersButton);
        reportOne(QStringLiteral("dragsource"), _dragSource);
        // The panel opens at the window's top left.
        const QPoint grid = _window->mapToGlobal(
            QPoint(int(st::groupMemberInnerMarginLeft), int(st::groupMemberInnerMarginTop)));
        _report(QStringLiteral("geometry tile0 %1 %2 %3 %4")
                    .arg(grid.x())
                    .arg(grid.y())
                    .arg(int(st::groupMemberInnerNodeWidth))
                    .arg(int(st::groupMemberInnerNodeHeight)));
        _report(QStringLiteral("geometry card 0 0 %1 %2")
                    .arg(int(st::groupMemberQuickInfoWidth))
                    .arg(int(st::groupMemberQuickInfoHeight)));
    }

    void reportOne(const QString &name, QWidget *w) {
        const QPoint global = w->parentWidget()->mapToGlobal(w->pos());
        _report(QStringLiteral("geometry %1 %2 %3 %4 %5")
                    .arg(name)
                    .arg(global.x())
                    .arg(global.y())
                    .arg(w->width())
                    .arg(w->height()));
    }

    QWidget *_window;
    InputToolBar *_composer;
    Report _report;
    std::unique_ptr<TestSupport::TempWorkingDir> _dir;
    Dropdown *_attach = nullptr;
    FlatButton *_dragButton = nullptr;
    DragArea *_documentArea = nullptr;
    DragArea *_photoArea = nullptr;
    MentionsDropdown *_mentions = nullptr;
    GalleryChatArea *_chatArea = nullptr;
    GalleryDragSource *_dragSource = nullptr;
    GroupMemberDropdown *_members = nullptr;
    FlatButton *_membersButton = nullptr;
    bool _dragShown = false;
};
