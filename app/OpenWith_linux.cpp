/*
 * Finds applications for a file, offers them in a menu or a chooser panel, and starts the chosen
 * one. psOpenFile() tries the default application and falls back to the panel; the menu's last
 * entry leads to the same panel. Both ways end in openWithEntry(), which reads the chosen desktop
 * entry again or starts a program directly. The menu object lives for one blocking call, while the
 * panel lives on the heap with its delegate and widgets as children until its finished handler has
 * run. The delegate decides what may be chosen, and the proxy model turns that into item flags.
 */
#include "app/OpenWith.h"

#include "app/DesktopApps.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Counts the entries kept, not the candidates looked at: skipped ones use up no place.
constexpr int kMaxOpenWithApps = 16;
constexpr int kFileManagerTimeoutMs = 3000;
// The panel's accessory, in points (logical pixels).
constexpr int kAccessoryWidth = 450;
constexpr int kAccessoryHeight = 90;
constexpr int kEnableFilterAdd = 2;
constexpr int kEnableFilterTop = 5;
constexpr int kSelectorTop = 6;
constexpr int kAlwaysThisAppTop = 4;
constexpr int kAppHintTop = 8;
constexpr int kCautionIconSize = 16;
// The share of its screen's height the panel opens at: its own size would show a few rows of
// the list over a screen with room for many.
constexpr int kPanelScreenShare = 3; // quarters

bool isDesktopEntry(const QString &path) { return path.endsWith(QLatin1String(".desktop")); }

// A program chosen by its file: a file that may run, which is not a desktop entry.
bool isProgramFile(const QFileInfo &info) {
    // QFileInfo follows symbolic links, so a link to a program counts as one. Folders often carry
    // the execute bit too, which is why isFile() is needed.
    return info.isFile() && info.isExecutable() && !isDesktopEntry(info.fileName());
}

// Opens the file with the application of the desktop entry at `entryPath`, or with the
// program at that path, which gets the file as its one argument.
void openWithEntry(const QString &file, const QString &entryPath) {
    // The kind of path decides how it is started, and the program test is made again here because
    // the path comes from outside this function. A failed start is logged and nothing more: the
    // caller gets no result.
    if (!isDesktopEntry(entryPath)) {
        if (!isProgramFile(QFileInfo(entryPath)) || !psLaunchDetached(entryPath, {file})) {
            LOG_W(QStringLiteral("App Error: could not open a file with %1").arg(entryPath));
        }
        return;
    }
    // The menu and the panel keep just the entry's path, so the entry is read anew at launch. One
    // that has vanished or become unreadable since then ends in the log line.
    const std::optional<DesktopApps::DesktopApp> app = DesktopApps::readEntry(entryPath);
    if (!app || !DesktopApps::launch(*app, file)) {
        LOG_W(QStringLiteral("App Error: could not open a file with %1").arg(entryPath));
    }
}

// A menu text shows "&" as it stands.
QString menuText(const QString &text) {
    // Qt takes a single "&" in an action's text as the mark of a shortcut letter: "R&D" would lose
    // its sign, while "R&&D" is shown as "R&D".
    QString result = text;
    return result.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The folder the panel starts in: the first applications folder of the system's data folders,
// else the user's.
QString panelStartFolder() {
    const QStringList folders = DesktopApps::applicationFolders();
    // Built the same way as a folder name of the list is expected to look, since the comparison
    // below is by plain text.
    const QString user = psXdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) +
                         QStringLiteral("/applications");
    for (const QString &folder : folders) {
        if (folder != user) return folder;
    }
    // Reached when the user's folder is the sole one or there is none; an empty result tells the
    // panel to keep the dialog's own starting folder.
    return folders.isEmpty() ? QString() : folders.first();
}

// The folder of the system's programs: the one most programs are installed in, else the
// first folder of the program search path there is, else the applications folder.
QString programFolder() {
    const QString system = QStringLiteral("/usr/bin");
    if (QFileInfo(system).isDir()) return system;
    // Empty parts of the path, as in "/bin::/opt/bin", are skipped, and so are folders that do not
    // exist.
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'))) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return panelStartFolder();
}

} // namespace

bool isEquivalent(const QUrl &a, const QUrl &b) {
    if (a == b) return true;
    // The path is compared with case, unlike scheme and host. User info and fragment are left out,
    // so two URLs that differ only there still match. For local files the path is what decides in
    // practice.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.path() == b.path() &&
           a.port() == b.port() && a.query() == b.query();
}

// ---- The menu ----

OpenFileWithInterface::OpenFileWithInterface(const QString &file) : _toOpen(file) {
    if (std::optional<DesktopApps::DesktopApp> app = DesktopApps::defaultApplicationForFile(file)) {
        _defUrl = QUrl::fromLocalFile(app->path);
        fillAppByUrl(_defUrl, _defBundle, _defName, _defVersion, _defIcon);
        // Without an identifier or a name the default has no usable URL. itemChosen() takes an
        // empty URL as a request for the panel, and buildList() then has an empty identifier,
        // which switches off its test against the default.
        if (_defBundle.isEmpty() || _defName.isEmpty()) _defUrl = QUrl();
    }
    QVector<OpenWithCandidate> candidates;
    for (const DesktopApps::DesktopApp &app : DesktopApps::applicationsForFile(file)) {
        OpenWithCandidate candidate;
        candidate.url = QUrl::fromLocalFile(app.path);
        // An entry that cannot be read comes back with all fields cleared and is still added;
        // buildList() drops it for its empty identifier.
        fillAppByUrl(candidate.url, candidate.identifier, candidate.name, candidate.version,
                     candidate.icon);
        candidates.push_back(candidate);
    }
    const OpenWithCandidate byDefault{_defUrl, _defBundle, _defName, _defVersion, _defIcon};
    _apps = buildList(byDefault, candidates);
}

OpenFileWithInterface::~OpenFileWithInterface() = default;

void OpenFileWithInterface::fillAppByUrl(const QUrl &url, QString &identifier, QString &name,
                                         QString &version, QIcon &icon) {
    const std::optional<DesktopApps::DesktopApp> app =
        url.isLocalFile() ? DesktopApps::readEntry(url.toLocalFile()) : std::nullopt;
    // A URL that is not a local file takes this way too. Clearing all outputs keeps a caller's
    // earlier values from being taken for this application's.
    if (!app || app->name.isEmpty()) {
        identifier.clear();
        name.clear();
        version.clear();
        icon = QIcon();
        return;
    }
    name = app->name;
    identifier = app->id;
    version = app->version;
    icon = DesktopApps::iconOf(*app);
}

std::vector<OpenWithApp>
OpenFileWithInterface::buildList(const OpenWithCandidate &byDefault,
                                 const QVector<OpenWithCandidate> &candidates) {
    struct Found {
        QString name;
        QIcon icon;
        QUrl url;
    };
    // Outer key is identifier and name, inner key the version. The inner map's size therefore
    // tells whether one application was found in several versions, which the labels below depend
    // on. Both maps are sorted, so the walk over them does not depend on the order of the
    // candidates.
    QMap<QString, QMap<QString, Found>> found;
    int count = 0;
    for (const OpenWithCandidate &candidate : candidates) {
        // The limit applies in the platform's order, before sorting: with 20 usable candidates the
        // first 16 stay, whatever their names.
        if (count >= kMaxOpenWithApps) break;
        if (candidate.identifier.isEmpty() || candidate.name.isEmpty()) continue;
        // Versions are mostly missing here: a missing one counts as the empty version, so the
        // default application is not listed a second time.
        if (!byDefault.identifier.isEmpty() && candidate.identifier == byDefault.identifier &&
            candidate.version == byDefault.version) {
            continue;
        }
        const QString key = candidate.identifier + QLatin1Char('|') + candidate.name;
        QMap<QString, Found> &versions = found[key];
        // The first of several equal candidates wins. The inner map made by the lookup above is
        // never left empty, because a new key always goes on to the insert.
        if (versions.contains(candidate.version)) continue;
        versions.insert(candidate.version, Found{candidate.name, candidate.icon, candidate.url});
        ++count;
    }
    // Three or four groups of digits count as an ordinary version, which is hidden when it is the
    // application's only one. "Viewer" with just "1.2.3" is labelled "Viewer"; with just "1.2" it
    // becomes "Viewer (1.2)"; with both "1.2.3" and "1.3.0" two entries appear, each with its
    // version.
    static const QRegularExpression plainVersion(QStringLiteral("^\\d+\\.\\d+\\.\\d+(\\.\\d+)?$"));
    std::vector<OpenWithApp> result;
    for (auto key = found.cbegin(); key != found.cend(); ++key) {
        for (auto entry = key->cbegin(); entry != key->cend(); ++entry) {
            QString label = entry->name;
            // Most entries here carry no version: such a one is its name alone, never the
            // name with empty brackets.
            if (!entry.key().isEmpty() &&
                (key->size() > 1 || !plainVersion.match(entry.key()).hasMatch())) {
                label += QStringLiteral(" (") + entry.key() + QLatin1Char(')');
            }
            result.emplace_back(label, entry->url, entry->icon);
        }
    }
    // Labels compare by character code, not by the user's language, so "Zed" comes before "app".
    // Equal labels keep the order of the maps, that is by identifier.
    std::stable_sort(result.begin(), result.end(), [](const OpenWithApp &a, const OpenWithApp &b) {
        return a.fullname() < b.fullname();
    });
    return result;
}

QMenu *OpenFileWithInterface::menu() {
    if (_apps.empty() && _defName.isEmpty()) return nullptr;
    // Built once and then reused. This holds because the list and the default do not change after
    // construction. The layout made here is what itemChosen() counts on: a change to the entries
    // before the applications needs the same change there.
    if (_menu) return _menu.get();
    _menu = std::make_unique<QMenu>();
    _menu->setTitle(QStringLiteral("Open With"));
    if (!_defName.isEmpty()) {
        _menu->addAction(_defIcon, menuText(_defName + QStringLiteral(" (default)")));
        _menu->addSeparator();
    }
    for (const OpenWithApp &app : _apps) _menu->addAction(app.icon(), menuText(app.fullname()));
    if (!_apps.empty()) _menu->addSeparator();
    _menu->addAction(lang(lng_mac_choose_program_menu));
    return _menu.get();
}

bool OpenFileWithInterface::popupAtX(int x, int y) {
    QMenu *shown = menu();
    if (!shown) return false;
    // The toolkit's screen coordinates start at the top left already.
    if (QAction *chosen = shown->exec(QPoint(x, y))) {
        // The position is looked up among all actions, separators included. Dismissing the menu
        // gives a null action: nothing runs, yet the result is true because a menu was shown.
        itemChosen(shown->actions().indexOf(chosen));
    }
    return true;
}

void OpenFileWithInterface::itemChosen(int position) {
    // The default and its separator take positions 0 and 1, so the applications start at 2. With a
    // default and three applications, position 0 becomes -2 and picks the default, 3 becomes 1 and
    // picks the second application, and "Other..." at 6 becomes 4, past the list, which leaves the
    // URL empty. Without a default the positions count from the first application.
    if (!_defName.isEmpty()) position -= 2;
    QUrl url;
    if (position < 0) {
        url = _defUrl;
    } else if (position < int(_apps.size())) {
        url = _apps[size_t(position)].app();
    }
    if (url.isEmpty()) {
        // True skips the default application, so this leads straight to the chooser panel.
        objc_openFile(_toOpen, true);
    } else {
        openWithEntry(_toOpen, url.toLocalFile());
    }
}

// ---- The chooser panel ----

ChooseApplicationFilter::ChooseApplicationFilter(ChooseApplicationDelegate *delegate,
                                                 QObject *parent)
    : QSortFilterProxyModel(parent), _delegate(delegate) {}

Qt::ItemFlags ChooseApplicationFilter::flags(const QModelIndex &index) const {
    Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || !index.isValid()) return result;
    // The index belongs to the proxy, while filePath() understands only indexes of the file system
    // model, hence the mapping. Rows are not hidden: a refused one stays in view with its flags
    // taken away.
    const QString path = files->filePath(mapToSource(index));
    if (!_delegate->shouldEnableURL(QUrl::fromLocalFile(path))) {
        result &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    return result;
}

ChooseApplicationDelegate::ChooseApplicationDelegate(const QVector<QUrl> &apps, QFileDialog *panel,
                                                     QComboBox *selector, QLabel *good, QLabel *bad,
                                                     QLabel *icon, QWidget *accessory)
    : QObject(panel),
      _apps(apps),
      _panel(panel),
      _selector(selector),
      _good(good),
      _bad(bad),
      _icon(icon),
      _recom(lang(lng_mac_recommended_apps)),
      _accessory(accessory),
      _filter(new ChooseApplicationFilter(this, this)) {
    if (_apps.isEmpty()) {
        // Nothing registered can open the file: whatever can start is offered at once.
        _onlyRecommended = false;
        // activated() is sent for a user's pick, not for a change made by code, so menuDidClose()
        // does not run from here and the flag has to be set by hand. Index 1 is the entry for all
        // applications, so the selector must be filled before the delegate is made.
        _selector->setCurrentIndex(1);
    }
    // Comes after the flag is settled, as the panel may ask for item flags as soon as the model is
    // in place.
    _panel->setProxyModel(_filter);
    connect(_selector, QOverload<int>::of(&QComboBox::activated), this,
            &ChooseApplicationDelegate::menuDidClose);
    connect(_panel, &QFileDialog::currentChanged, this,
            &ChooseApplicationDelegate::panelSelectionDidChange);
}

bool ChooseApplicationDelegate::isRecommended(const QUrl &url) const {
    return std::any_of(_apps.cbegin(), _apps.cend(),
                       [&](const QUrl &app) { return isEquivalent(app, url); });
}

bool ChooseApplicationDelegate::shouldEnableURL(const QUrl &url) const {
    const QFileInfo info(url.toLocalFile());
    // Asked first, so that a folder can be entered whatever its name, even one ending in
    // ".desktop".
    if (info.isDir()) return true;
    if (!isDesktopEntry(info.fileName())) return !_onlyRecommended && isProgramFile(info);
    // Answered from the list alone, without reading the entry or touching the cache.
    if (_onlyRecommended) return isRecommended(url);
    const QString path = info.absoluteFilePath();
    auto known = _startable.constFind(path);
    // The answer is stored for the delegate's life, including false for an entry that cannot be
    // read. An entry edited while the panel is open keeps its first answer, and
    // refreshPanelTable() does not empty the cache.
    if (known == _startable.constEnd()) {
        const std::optional<DesktopApps::DesktopApp> app = DesktopApps::readEntry(path);
        known = _startable.insert(path, app && DesktopApps::canOpenFiles(*app));
    }
    return known.value();
}

void ChooseApplicationDelegate::panelSelectionDidChange(const QString &path) {
    // An empty path or a folder hides all three hints. Any file that is not registered, a program
    // included, gets the caution text with its icon.
    const bool application = !path.isEmpty() && QFileInfo(path).isFile();
    const bool recommended = application && isRecommended(QUrl::fromLocalFile(path));
    _good->setVisible(application && recommended);
    _bad->setVisible(application && !recommended);
    _icon->setVisible(application && !recommended);
}

void ChooseApplicationDelegate::menuDidClose() {
    // Compares the shown text, so _recom must come from the same language key as the selector's
    // first entry; changing one of them alone would leave the filter open to all applications.
    _onlyRecommended = (_selector->currentText() == _recom);
    refreshPanelTable();
}

void ChooseApplicationDelegate::refreshPanelTable() { _filter->refresh(); }

QFileDialog *showChooseApplicationPanel(const QString &file) {
    const QString name = QFileInfo(file).fileName();
    QVector<QUrl> apps;
    for (const DesktopApps::DesktopApp &app : DesktopApps::applicationsForFile(file))
        apps.push_back(QUrl::fromLocalFile(app.path));

    // On the heap, because show() returns at once and the panel outlives this call. The widgets
    // made below are its children, directly or through one another.
    auto *panel = new QFileDialog(App::wnd());
    panel->setObjectName(QStringLiteral("chooseApplicationPanel"));
    // Set before the other properties: the proxy model and the layout used further down exist only
    // in Qt's own widget dialog, not in a native one.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setWindowTitle(lang(lng_mac_choose_app));
    // With nothing here to open the file a program is chosen by its file, among the programs.
    const QString start = apps.isEmpty() ? programFolder() : panelStartFolder();
    if (!start.isEmpty()) panel->setDirectory(start);

    auto *below = new QWidget(panel);
    auto *column = new QVBoxLayout(below);
    column->setContentsMargins(0, 0, 0, 0);
    auto *message = new QLabel(apps.isEmpty() ? lng_mac_no_app_can_open(lt_file, name)
                                              : lng_mac_choose_text(lt_file, name),
                               below);
    message->setObjectName(QStringLiteral("message"));
    column->addWidget(message, 0, Qt::AlignHCenter);
    auto *accessory = new QWidget(below);
    accessory->setFixedSize(kAccessoryWidth, kAccessoryHeight);
    column->addWidget(accessory, 0, Qt::AlignHCenter);
    // Positions inside the accessory are computed by hand from its fixed width, so each piece is
    // sized with adjustSize() before its width is used.
    const int W = kAccessoryWidth;

    auto *selector = new QComboBox(accessory);
    selector->setObjectName(QStringLiteral("selector"));
    selector->addItems({lang(lng_mac_recommended_apps), lang(lng_mac_all_apps)});
    selector->adjustSize();
    auto *label = new QLabel(lang(lng_mac_enable_filter), accessory);
    label->setFont(selector->font());
    label->adjustSize();
    const int S = selector->width(), hS = selector->height();
    // The gap between label and selector is counted as part of the label's width. With W 450, S
    // 200 and L 100 the label starts at 75 and the selector at 175, ending at 375, which leaves 75
    // on both sides.
    const int L = label->width() + kEnableFilterAdd, hL = label->height();
    // The pair centred as a whole; the label's centre one point above the selector's.
    label->setGeometry((W - S - L) / 2, kEnableFilterTop + (hS - hL) / 2, L, hL);
    selector->move((W - S + L) / 2, kSelectorTop);

    auto *always = new QCheckBox(lang(lng_mac_always_open_with), accessory);
    always->setObjectName(QStringLiteral("alwaysOpenWith"));
    always->setFont(selector->font());
    always->adjustSize();
    always->move((W - always->width()) / 2, selector->y() + hS + kAlwaysThisAppTop);
    // Both hints share this top, since the delegate shows one of them at a time. With a selector
    // 24 high and a check box 20 high, the box starts at 6 + 24 + 4 = 34 and the hints at 34 + 20
    // + 8 = 62.
    const int hintTop = always->y() + always->height() + kAppHintTop;

    QFont small = selector->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    auto *good = new QLabel(lng_mac_this_app_can_open(lt_file, name), accessory);
    good->setObjectName(QStringLiteral("good"));
    good->setFont(small);
    good->adjustSize();
    good->move((W - good->width()) / 2, hintTop);
    auto *bad = new QLabel(lng_mac_not_known_app(lt_file, name), accessory);
    bad->setObjectName(QStringLiteral("bad"));
    bad->setFont(small);
    bad->adjustSize();
    // Icon and text are centred as a pair. For a text 200 wide the icon starts at 117 and the text
    // at 133, right behind its 16 points; the text ends at 333, leaving 117 on the right as well.
    bad->move((W - bad->width() + kCautionIconSize) / 2, hintTop);
    auto *icon = new QLabel(accessory);
    icon->setObjectName(QStringLiteral("caution"));
    icon->setPixmap(panel->style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning)
                        .pixmap(kCautionIconSize, kCautionIconSize));
    // The lower edge of the icon lines up with that of the text, whatever the text's height.
    icon->setGeometry((W - bad->width() - kCautionIconSize) / 2,
                      hintTop + bad->height() - kCautionIconSize, kCautionIconSize,
                      kCautionIconSize);
    // Nothing is selected yet. Children not hidden explicitly would appear together with the
    // panel, both hints on top of each other.
    good->hide();
    bad->hide();
    icon->hide();

    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout())) {
        // The row count is the index of the first free row, so the block goes under all the
        // dialog's own rows and spans its full width.
        grid->addWidget(below, grid->rowCount(), 0, 1, grid->columnCount());
    }
    auto *delegate =
        new ChooseApplicationDelegate(apps, panel, selector, good, bad, icon, accessory);

    // The list takes the room there is: the panel opens three quarters as tall as its
    // screen's free area (the room the list grows into), unless it needs more.
    panel->adjustSize();
    QScreen *screen = App::wnd() ? App::wnd()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const int room = screen->availableGeometry().height();
        // Multiplied before dividing, as 3 / 4 in whole numbers would be 0: a free height of 1040
        // gives 780. The panel is only ever made taller here, and its width stays.
        const int tall = room * kPanelScreenShare / 4;
        if (panel->height() < tall) panel->resize(panel->width(), tall);
    }

    // The captures are copies: the path must outlive the caller's reference, and the pointers name
    // the panel and its children, which exist until the deletion at the end.
    QObject::connect(panel, &QFileDialog::finished, panel, [=](int result) {
        const QStringList chosen = panel->selectedFiles();
        // The filter is asked again because greyed rows stop a click, but the dialog's name field
        // also accepts a typed path.
        if (result == QDialog::Accepted && !chosen.isEmpty() &&
            delegate->shouldEnableURL(QUrl::fromLocalFile(chosen.first()))) {
            const QString app = chosen.first();
            // Only an application becomes a default: a program chosen by its file has no id.
            if (always->isChecked() && isDesktopEntry(app)) {
                const QByteArray id = DesktopApps::desktopId(app).toUtf8();
                // One file name may map to several types, and the choice is set for each. A
                // failure is logged as -1 and stops neither the remaining types nor the opening of
                // the file below.
                for (const QString &type : DesktopApps::mimeTypesForFileName(file)) {
                    const bool set = psSetDefaultApplication(type.toUtf8(), id);
                    LOG_I(QStringLiteral("App Info: set default handler for '%1' UTI result: %2")
                              .arg(type)
                              .arg(set ? 0 : -1));
                }
            }
            openWithEntry(file, app);
        }
        // The panel's pieces and the delegate are its children and go with it.
        panel->deleteLater();
    });
    panel->show();
    return panel;
}

// ---- The platform functions ----

void objc_openFile(const QString &file, bool openWith) {
    if (!openWith) {
        const std::optional<DesktopApps::DesktopApp> app =
            DesktopApps::defaultApplicationForFile(file);
        // Returns only after a successful launch, so a missing default and one that fails to start
        // both end at the panel.
        if (app && DesktopApps::launch(*app, file)) return;
    }
    showChooseApplicationPanel(file);
}

bool objc_showOpenWithMenu(int x, int y, const QString &file) {
    // A local object is enough, because popupAtX() blocks until the menu has closed and the chosen
    // entry has been handled. A panel opened from there is not owned by it and stays open.
    OpenFileWithInterface menu(file);
    return menu.popupAtX(x, y);
}

void objc_showInFinder(const QString &file, const QString &folder) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The method takes a list of URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Blocks the interface for up to three seconds. An error reply, which is also what a timeout
    // gives, leads to the fallbacks below; they open the folder without selecting the file.
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kFileManagerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    // No file manager service: the folder opens with its default application.
    if (std::optional<DesktopApps::DesktopApp> app =
            DesktopApps::defaultApplicationForFile(folder)) {
        if (DesktopApps::launch(*app, folder)) return;
    }
    // Last resort when no default application for folders is known or it did not start; the result
    // is not looked at.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void psOpenFile(const QString &name, bool openWith) {
    // With openWith the test is skipped, since the panel then hands the file to an application the
    // user picks.
    if (!openWith && DesktopApps::runsAsProgram(name)) {
        // A received program or script is never run: it is shown where it is.
        psShowInFolder(name);
        return;
    }
    objc_openFile(name, openWith);
}

bool psShowOpenWithMenu(int x, int y, const QString &file) {
    return objc_showOpenWithMenu(x, y, file);
}

void psShowInFolder(const QString &name) {
    // The folder is needed for the fallback alone; the file manager service gets the file itself.
    // For "/data/in/a.pdf" it is "/data/in".
    objc_showInFinder(name, QFileInfo(name).absolutePath());
}

bool revealsInFinder() {
#ifdef Q_OS_MACOS
    return cPlatform() == 1;
#else
    return false;
#endif
}
