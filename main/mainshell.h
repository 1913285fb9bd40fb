#pragma once

// What the routing of session events asks of the window and the application around the main
// content, and the boxes it opens that layers above build. Each is a narrow interface with
// the window's own answer as its default, so a test can watch the notification, the tray tip,
// the layer and the logout without a real window.
//
// User-interface thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class LayeredWidget;

class MainShell {
public:
    virtual ~MainShell();

    // The window is the active one, visible and not minimised (read now, not cached); false
    // without a window.
    virtual bool windowActive() const;
    // A desktop notification of a message, with its line and the message's unique id.
    virtual void notifyMsg(const QString &text, const QString &msgUid);
    virtual void showTrayTips(const QString &text);
    // The box as the window's layer (it owns it from then on); without a window it is deleted.
    virtual void showLayer(LayeredWidget *box, bool hold, bool noShadow);
    // The box in place of the layer's top box, which closes (a new layer when none is up).
    virtual void replaceLayer(LayeredWidget *box);
    // The box queued under the layer's boxes: it shows once those above it closed.
    virtual void showLayerLast(LayeredWidget *box);
    // The window's title, tray and dock counters.
    virtual void updateCounter();
    virtual void logOut();
};

// The registered shell, else the window's own. Not owned; the setter returns the one it
// replaces and null restores the window's.
MainShell *mainShell();
MainShell *setMainShell(MainShell *shell);

// The boxes of the session's events: the members who read and did not read a group message
// (MembersReadGroupMessageBox; `burnType` 1 burns after reading), the box of an incoming
// call (VoipInCallBox) and the cloud category chooser of the message list's actions
// (SelectCategoryBox; `chosen` gets the id picked). Null when the program has none.
class MainEventBoxes {
public:
    virtual ~MainEventBoxes();

    virtual LayeredWidget *createMembersReadBox(const QString &group, int burnType,
                                                const QStringList &unreadMembers,
                                                const QStringList &readMembers) = 0;
    virtual LayeredWidget *createIncomingCallBox(const QString &callId, const QString &subject,
                                                 const QString &caller,
                                                 const QList<QVariant> &callees, bool video,
                                                 bool conference) = 0;
    virtual LayeredWidget *createCategoryChooser(std::function<void(quint64)> chosen) = 0;
    // The box that creates a cloud category (`categoryId` 0 and `oldName` empty) or renames
    // one; `nameCheck` refuses a name already taken, `done` gets "categoryName" and
    // "categoryId" once the service agreed. Null where there are no such boxes.
    virtual LayeredWidget *createCategoryNameBox(const QString &oldName, quint64 categoryId,
                                                 std::function<bool(QString)> nameCheck,
                                                 std::function<void(QMap<QString, QString>)> done) {
        Q_UNUSED(oldName);
        Q_UNUSED(categoryId);
        Q_UNUSED(nameCheck);
        Q_UNUSED(done);
        return nullptr;
    }
};

// The registered provider, or null. Not owned; the setter returns the one it replaces.
MainEventBoxes *mainEventBoxes();
MainEventBoxes *setMainEventBoxes(MainEventBoxes *boxes);
