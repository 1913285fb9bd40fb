/*
 * Asks the session for the workspace catalogue, fills a category pane from the answer and shows
 * the selected category's applications beside it. resetAndAsk sends the request and remembers its
 * id; an answer is used only when it carries that id, and its categories go to the left pane,
 * whose selection signal comes back here to fill the right one. paintEvent draws the title and a
 * hint behind the panes, using the geometry resizeEvent gave them. State changes are noted in the
 * shared placement setting, which the destructor combines with the final rectangle and saves.
 */
#include "boxes/WorkspaceBox.h"

#include "app/AppResources.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "boxes/FlexWindowPlacement.h"
#include "boxes/WorkspaceAppCategory.h"
#include "core/appfiles.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "protocol/payloadBotChannel.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

WorkspaceBox::WorkspaceBox(const QString &title)
    : QWidget(nullptr),
      _title(title),
      _category(new WorkspaceAppCategory(this)),
      _apps(new WorkspaceApp(this)),
      _emptyPicture(*App::workspaceEmptyAppsIcon()),
      _startPicture(*App::workspaceStartAppIcon()),
      _minimize(new ImageButton(this, *App::titleMiniIcon())),
      _maximize(new ImageButton(this, *App::titleMaximizeIcon())),
      _restore(new ImageButton(this, *App::titleRestoreIcon())),
      _close(new ImageButton(this, *App::titleCloseIcon())),
      _titleShadow(new ScrollableBoxShadow(this)),
      _titleHeight(st::titleHeight),
      _divider(new ScrollableBoxShadow(this)) {
    setMinimumSize(int(st::workspaceBoxWidth) + 2, int(st::topArticleBoxMinHeight));
    _emptyText.setText(st::workspaceBoxEmptTextFont, lang(lng_workspace_empty_category),
                       _textPlainOptions);
    _startText.setText(st::workspaceBoxEmptTextFont, lang(lng_workspace_start_app),
                       _textPlainOptions);
    _titleWidth = st::boxTitleFont->width(_title);
    // Named and marked as the program's own window in the task bar, as the top articles are;
    // untitled it read "Tessaly" there with a blank icon.
    setWindowTitle(_title);
    if (TWindow *window = App::wnd()) setWindowIcon(window->windowIcon());
    // Qt then supplies no default background, so every area meant to be opaque has to be filled by
    // paintEvent or covered by a child.
    setAttribute(Qt::WA_TranslucentBackground);
    for (ImageButton *button : {_minimize, _maximize, _restore, _close}) button->hide();

    connect(_category, &WorkspaceAppCategory::selectAppCategory, this,
            &WorkspaceBox::onSelectAppCategory);
    if (MainScreen *content = App::main()) {
        connect(content, &MainScreen::securityModeChange, this,
                &WorkspaceBox::onSecurityModeChange);
    }
    // The answer slots are connected before resetAndAsk sends the first request at the end of the
    // constructor, so they are in place for its answer.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::requestWorkspaceFailed, this,
                &WorkspaceBox::onRequestWorkspaceFailed);
        connect(manager, &Xmpp::XmppManager::requestWorkspaceReceived, this,
                &WorkspaceBox::onRequestWorkspaceReceived);
    }
    const QSize size = defaultSize();
    // Maximising sends a state change through changeEvent, which notes the new state in the
    // placement setting. The child widgets have to exist before any of this, since resizeEvent
    // uses them without checks.
    if (FlexWindowPlacement::restore(this, cWorkspaceWindowPos(), size.width(), size.height())) {
        onMaxSize();
    }
    resetAndAsk();
}

WorkspaceBox::~WorkspaceBox() {
    // The QWidget part is still whole in this destructor, so the window's rectangle can be read.
    // The setting passed in already carries the last state noted by changeEvent.
    const TFlexWindowPos saved =
        FlexWindowPlacement::atClose(cWorkspaceWindowPos(), FlexWindowPlacement::placedRect(this));
    cSetWorkspaceWindowPos(saved);
    // A placement not marked as initialised stays in memory and causes no write of the settings.
    if (saved.init) Local::writeSettings();
    LOG_I(QStringLiteral("rect(%1, %2, %3, %4), init: %5, max:%6")
              .arg(saved.x)
              .arg(saved.y)
              .arg(saved.w)
              .arg(saved.h)
              .arg(saved.init ? 1 : 0)
              .arg(saved.max ? 1 : 0));
}

QString WorkspaceBox::iconKey(const QString &iconUrl) {
    return QStringLiteral("%1_%2").arg(QStringLiteral("WorkspaceAppImgPrefix_"),
                                       App::toMD5(iconUrl));
}

QSize WorkspaceBox::defaultSize() {
    return QSize(int(st::topArticleBoxWidth) + convertScale(180),
                 int(st::topArticleBoxMinHeight) + convertScale(400));
}

// Brings the window back to its state without a selection; the constructor and each security-mode
// change use it. The applications pane stays hidden until a category is selected.
void WorkspaceBox::resetAndAsk() {
    _apps->hide();
    emit _category->reset();
    if (cSecurityMode()) {
        Xmpp::XmppManager *manager = Xmpp::manager();
        // A newer id replaces the older one, which makes the older answer stale: with "A" pending,
        // switching the mode off and on stores "B", and a late answer to "A" no longer matches.
        // Without a manager the id is empty, which matches no answer.
        _pendingId = manager ? manager->requestWorkspace() : QString();
        _divider->show();
    } else {
        // An answer to the request made before is no longer wanted.
        _pendingId.clear();
        _divider->hide();
    }
}

// Reached both by direct calls and from closeEvent. The flag has to be set before close(), because
// close() sends a close event that calls this method again; the second call returns at once.
void WorkspaceBox::onClose() {
    if (_closing) return;
    _closing = true;
    if (TWindow *window = App::wnd()) window->activate();
    close();
    // Deletion waits for the event loop, so the object outlives the close event that may still be
    // running further up the call stack.
    deleteLater();
}

void WorkspaceBox::onMinisize() { setWindowState(Qt::WindowMinimized); }

void WorkspaceBox::onMaxSize() { setWindowState(Qt::WindowMaximized); }

void WorkspaceBox::onRestore() { setWindowState(Qt::WindowNoState); }

void WorkspaceBox::onSelectAppCategory(quint64 acid) {
    const QSharedPointer<CategoryData> category = _category->categoryDataByID(acid);
    // An id the category pane does not know leaves the applications shown before in place.
    if (!category) return;
    _apps->resetApps(category->apps);
    if (_apps->isHidden()) _apps->show();
}

void WorkspaceBox::onSecurityModeChange() {
    resetAndAsk();
    update();
}

void WorkspaceBox::onRequestWorkspaceFailed(QString id) {
    // Failures of other requests arrive here too; they must not cancel the one being waited for. A
    // failed request is not repeated until the next resetAndAsk.
    if (!id.isEmpty() && id == _pendingId) _pendingId.clear();
}

void WorkspaceBox::onRequestWorkspaceReceived(QString id, QByteArray protocontent) {
    // The test for an empty id is needed because _pendingId is empty while nothing is awaited, and
    // two empty ids would otherwise count as a match.
    if (id.isEmpty() || id != _pendingId) return;
    // Cleared before the answer is examined, so a second delivery with the same id is dropped, and
    // an answer rejected below also ends the wait.
    _pendingId.clear();
    const wire::ExternalApplicationsResponse answer =
        protobuf::Workspace::getWorkspaceResponseFrom(protocontent);
    if (!answer.has_result()) {
        LOG_W(QStringLiteral("request workspace failed !res.has_result()"));
        return;
    }
    if (answer.result().return_code() != 0) {
        LOG_W(QStringLiteral("request workspace failed. result:%1")
                  .arg(answer.result().return_code()));
        return;
    }
    // Categories are appended one by one in the order of the answer; priorities are only copied
    // here, not used for sorting. A category whose applications are all skipped is still added,
    // with an empty list.
    for (const wire::ExternalAppTypeWithApps &type : answer.externalapptypewithapps()) {
        auto category = QSharedPointer<CategoryData>::create();
        category->id = type.id();
        category->name = QString::fromStdString(type.name());
        category->priority = type.priority();
        category->nameText.setText(st::msgNameFont, category->name);
        for (const wire::ExternalApplication &application : type.externalapplications()) {
            // An application that names no platform is kept; only one explicitly marked as mobile
            // is skipped.
            if (application.has_externalapplicationplatform() &&
                application.externalapplicationplatform() == wire::MobilePlatform) {
                continue;
            }
            auto app = QSharedPointer<AppData>::create();
            app->id = application.id();
            app->name = QString::fromStdString(application.name());
            app->description = QString::fromStdString(application.description());
            app->appurl = QString::fromStdString(application.appurl());
            app->iconurl = QString::fromStdString(application.iconurl());
            app->priority = application.priority();
            app->iconKey = iconKey(app->iconurl);
            app->icon = ImagePtr(app->iconKey, app->iconurl, 0, false, QString(), 0, 0);
            app->ownIcon.reset(app->icon.get());
            if (!app->icon->loaded()) app->icon->load(false, true);
            app->nameText.setText(st::msgFont, app->name);
            app->descriptionText.setText(st::msgFont, app->description);
            category->apps.append(app);
        }
        _category->addAppCategoryData(category);
    }
    update();
    QPointer<WorkspaceAppCategory> column = _category;
    // The first category is looked up when the timer fires, after this handler has returned.
    // Passing `this` as context cancels the call if the window is destroyed first, and the
    // QPointer covers the pane being deleted on its own.
    QTimer::singleShot(1, this, [column] {
        if (column) column->setCategorySelect(column->firstCategory());
    });
}

void WorkspaceBox::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) _dragOrigin = e->globalPos();
}

void WorkspaceBox::mouseReleaseEvent(QMouseEvent *e) {
    _dragMode = 0;
    _dragOrigin = QPoint();
    setCursor(Qt::ArrowCursor);
    // A button held down keeps mouse events coming from outside the window, so the release can
    // fall there; tracking then stays off until enterEvent turns it on again.
    if (!rect().contains(e->pos())) setMouseTracking(false);
}

void WorkspaceBox::enterEvent(QEvent *) { setMouseTracking(true); }

void WorkspaceBox::leaveEvent(QEvent *) { setMouseTracking(false); }

void WorkspaceBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    const bool secure = cSecurityMode();
    p.fillRect(0, 0, width(), st::boxTitleHeight,
               secure ? st::boxBlueTitleSecBg->brush : st::boxBlueTitleBg->brush);
    p.fillRect(0, _titleHeight, width(), height() - _titleHeight, st::topArticleBoxBG->brush);
    p.setFont(st::workspaceBoxTitleFont);
    p.setPen(st::workspaceBoxTitleColor);
    p.drawTextLeft(int(st::workspaceBoxTitleLeft),
                   (_titleHeight - st::workspaceBoxTitleFont->height) / 2, width(), _title,
                   _titleWidth);
    if (secure) {
        // Children are painted over their parent, so this hint lies beneath the applications pane
        // and is meant for the time while that is hidden. Its geometry is usable even then, since
        // resizeEvent sets it regardless of visibility.
        const bool empty = _category->categoryCount() == 0;
        const int size = empty ? int(st::workspaceCategoryEmptyIconSize)
                               : int(st::workspaceCategoryStartIconSize);
        const QPixmap &picture = empty ? _emptyPicture : _startPicture;
        const Text &text = empty ? _emptyText : _startText;
        // Centred in the pane, not the window: with the pane at x 200, 600 wide, and a picture of
        // 100, left is 200 + 250 = 450.
        const int left = _apps->x() + (_apps->width() - size) / 2;
        const int top = (_apps->height() - size) / 2;
        p.drawPixmap(QRect(left, top, size, size), picture);
        p.setPen(st::workspaceBoxEmptTextFontColor);
        text.drawLeft(p, _apps->x() + (_apps->width() - text.maxWidth()) / 2,
                      top + size + int(st::workspaceBoxEmptTextSkip), text.maxWidth(), width(),
                      style::al_left);
    }
    p.setPen(st::shadowColor);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel beyond the rectangle's width and height, so both are
    // reduced to keep the right and bottom edges inside the window. Drawn last, it lies over the
    // fills.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The order matters: the divider is placed from the category pane's new edge, and the applications
// pane from the divider's.
void WorkspaceBox::resizeEvent(QResizeEvent *) {
    _titleShadow->setGeometry(0, _titleHeight, width(), st::lineWidth);
    const int contentHeight = height() - _titleHeight - convertScale(3);
    _category->resize(int(st::workspaceCategoryWidth), contentHeight);
    _category->move(convertScale(1), _titleHeight);
    _divider->setGeometry(_category->x() + _category->width(), 0, st::lineWidth, height());
    // With a window 800 wide, a category pane of 200, a line of 1 and no scaling, the divider is
    // at 201, the list starts at 202 and is 800 - 202 - 2 = 596 wide. The margins leave the
    // outline drawn by paintEvent uncovered.
    const int listLeft = _divider->x() + _divider->width();
    _apps->resize(width() - listLeft - convertScale(2), contentHeight);
    _apps->move(listLeft, _titleHeight);
    const int delta = int(st::sysBtnDelta);
    // `right` is the right edge of the next button, moving leftwards. For a width of 800, a delta
    // of 10 and a close button of 20, close sits at 770 and the next button ends at 765.
    int right = width() - delta;
    _close->move(right - _close->width(), (_titleHeight - _close->height()) / 2);
    right -= _close->width() + delta / 2;
    _maximize->move(right - _maximize->width(), (_titleHeight - _maximize->height()) / 2);
    // Restore shares the slot of maximise, so `right` moves on only once for the two.
    _restore->move(right - _restore->width(), (_titleHeight - _restore->height()) / 2);
    right -= _maximize->width() + delta / 2;
    _minimize->move(right - _minimize->width(), (_titleHeight - _minimize->height()) / 2);
}

void WorkspaceBox::closeEvent(QCloseEvent *e) {
    QWidget::closeEvent(e);
    e->accept();
    // Closing by the window system also has to end in onClose, or the object would stay alive
    // after its window is gone.
    onClose();
}

void WorkspaceBox::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    e->accept();
    // Minimising is not noted, so the setting keeps the state from before and a window closed
    // while minimised does not come back that way.
    if (windowState() & Qt::WindowMinimized) return;
    cSetWorkspaceWindowPos(FlexWindowPlacement::withState(cWorkspaceWindowPos(), windowState()));
}
