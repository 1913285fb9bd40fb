#pragma once

// A window into the running program for the tests that drive it on an X server (tests/app):
// over a local socket that the test names, it says what the person sees, so that a test
// finds a control by its class and its words instead of a pixel position, and clicks it
// through the X server like a person. The probe acts on nothing: it reads the widgets and has
// each paint itself once more into a device that keeps only the texts. Only a program built
// with the tests starts one (TESSALY_UI_PROBE), and only when the environment names the socket
// (TESSALY_UI_PROBE_SOCKET); the socket is the user's alone.
//
// One request a line, the answer's lines ending with a line ".":
//   widgets   every widget shown on the screen, window by window, each parent before its
//             children: "w <id> <parent id, - for a window> <classes> <x> <y> <width> <height>
//             <object name>", the classes the widget's own first, then its bases up to QWidget
//             joined by ":", the rectangle the part of it that its parents do not cut off, on
//             the screen;
//             then what it paints itself as text, one line a text item:
//             "t <id> <x> <y> <width> <height> <text>" (line breaks as "\n"), in the order it
//             painted them.
//   active    "active <classes of the active window> <classes of the focused widget>".
//
// User-interface thread only.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalSocket;

class UiProbe : public QObject {
    Q_OBJECT

public:
    // Listens on the socket at `path` (an existing one there is removed first).
    explicit UiProbe(const QString &path);

    bool listening() const { return _server.isListening(); }

    // The answer to one request line, without its closing ".".
    static QStringList answer(const QString &request);

private:
    void onConnection();
    void onReadable(QLocalSocket *socket);

    QLocalServer _server;
};
