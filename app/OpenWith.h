#pragma once

// Opening received files: the "Open With" menu of the applications able to open a file, the
// chooser panel of an application (with "Always Open With", which makes the choice the default
// for the file's types), and revealing a file in the file manager. On this platform an
// application is a desktop entry (app/DesktopApps.h); the panel is the toolkit's own file
// dialog starting in the applications folder, with a proxy model that enables only what may be
// chosen: under "All Applications" a program may also be chosen by its file, which then gets
// the file as its one argument. When no application here can open the file the panel says
// so and starts on "All Applications" in the folder of the programs. A received file is never
// run: one that could run as a program is revealed in its folder instead of being opened with
// its default handler.
//
// User-interface thread only. The menu is modal (the call returns after the chosen action
// ran); the panel is not (its completion runs later, and it deletes itself then).

#include <QFileDialog>
#include <QHash>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;

// Opens a file with its default application; with `openWith`, or when there is none or it
// did not start, the chooser panel. A file that could run as a program is revealed instead.
void psOpenFile(const QString &name, bool openWith = false);
// The "Open With" menu at the global point; false when there was nothing to list.
bool psShowOpenWithMenu(int x, int y, const QString &file);
// Reveals the file in the file manager (its folder opened when there is no file manager
// service).
void psShowInFolder(const QString &name);
// Whether the file manager that psShowInFolder opens is the Finder, which the menus name: the
// platform setting reads 1 (the macOS code) on every build, so the build decides.
bool revealsInFinder();

void objc_openFile(const QString &file, bool openWith);
bool objc_showOpenWithMenu(int x, int y, const QString &file);
void objc_showInFinder(const QString &file, const QString &folder);

// Whether two URLs name the same thing: equal, or the same scheme and host ignoring case and
// the same path, port and query.
bool isEquivalent(const QUrl &a, const QUrl &b);

// One application of the menu.
class OpenWithApp {
public:
    OpenWithApp(const QString &fullname, const QUrl &app, const QIcon &icon)
        : _fullname(fullname), _app(app), _icon(icon) {}

    const QString &fullname() const { return _fullname; }
    void setFullname(const QString &fullname) { _fullname = fullname; }
    const QUrl &app() const { return _app; }
    void setApp(const QUrl &app) { _app = app; }
    const QIcon &icon() const { return _icon; }
    void setIcon(const QIcon &icon) { _icon = icon; }

private:
    QString _fullname;
    QUrl _app; // the desktop entry's file
    QIcon _icon;
};

// What the list is built from: one application as the platform read it.
struct OpenWithCandidate {
    QUrl url;
    QString identifier; // empty when it has none
    QString name;       // empty when it has none
    QString version;    // empty when it has none
    QIcon icon;
};

// The menu for one file.
class OpenFileWithInterface {
public:
    // Reads the default and the registered applications of the file and builds the list.
    explicit OpenFileWithInterface(const QString &file);
    ~OpenFileWithInterface();

    // The list from the default and the candidates in the platform's order: at most 16
    // collected (the default's own identifier and version, entries without identifier or
    // name and repeats of an identifier, name and version left out), labelled, then sorted.
    static std::vector<OpenWithApp> buildList(const OpenWithCandidate &byDefault,
                                              const QVector<OpenWithCandidate> &candidates);
    // Reads one application; every output cleared when it cannot be read or has no name.
    static void fillAppByUrl(const QUrl &url, QString &identifier, QString &name, QString &version,
                             QIcon &icon);

    // The menu: the default (when known) and a separator, the applications and a separator,
    // "Other..."; null when there is neither a default name nor an application. Owned here.
    QMenu *menu();
    // Shows the menu at the global point and runs the chosen entry; false when there was
    // nothing to show.
    bool popupAtX(int x, int y);
    // The entry at `position` of the menu (separators counted) was chosen.
    void itemChosen(int position);

    const std::vector<OpenWithApp> &apps() const { return _apps; }
    const QString &defName() const { return _defName; }
    const QUrl &defUrl() const { return _defUrl; }

private:
    QString _toOpen;
    QUrl _defUrl;
    QString _defBundle, _defName, _defVersion;
    QIcon _defIcon;
    std::vector<OpenWithApp> _apps;
    std::unique_ptr<QMenu> _menu;
};

class ChooseApplicationDelegate;

// The panel's filter: an entry the delegate does not enable is greyed and cannot be chosen.
class ChooseApplicationFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ChooseApplicationFilter(ChooseApplicationDelegate *delegate, QObject *parent);
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Asks every entry again (the filter changed).
    void refresh() { invalidate(); }

private:
    ChooseApplicationDelegate *_delegate;
};

// The chooser panel's delegate: the filter, the hints, and what the completion does.
class ChooseApplicationDelegate : public QObject {
    Q_OBJECT

public:
    // With no application registered for the file, all are shown from the start.
    ChooseApplicationDelegate(const QVector<QUrl> &apps, QFileDialog *panel, QComboBox *selector,
                              QLabel *good, QLabel *bad, QLabel *icon, QWidget *accessory);

    // Whether the application at the URL is registered for the file.
    bool isRecommended(const QUrl &url) const;
    // Folders stay enabled to browse; applications (desktop entries) are enabled when
    // recommended, or when all are shown and they can start here; programs (files that may
    // run, not desktop entries) when all are shown; other files never.
    bool shouldEnableURL(const QUrl &url) const;
    bool onlyRecommended() const { return _onlyRecommended; }
    QFileDialog *panel() const { return _panel; }
    QWidget *accessory() const { return _accessory; }

public slots:
    // The selection changed: the hint that fits it.
    void panelSelectionDidChange(const QString &path);
    // A filter was picked.
    void menuDidClose();
    void refreshPanelTable();

private:
    bool _onlyRecommended = true;
    QVector<QUrl> _apps;
    // Whether each desktop entry asked about can start here: the panel asks at every repaint.
    mutable QHash<QString, bool> _startable;
    QFileDialog *_panel;
    QComboBox *_selector;
    QLabel *_good, *_bad, *_icon;
    QString _recom;
    QWidget *_accessory;
    ChooseApplicationFilter *_filter;
};

// Builds and opens the chooser panel for the file (not modal); it deletes itself when it
// closes. Returns it, for its owner and the tests.
QFileDialog *showChooseApplicationPanel(const QString &file);
