#pragma once

// The About box: the application icon, the product name, the version (a click switches
// between the short and the long form), the service provider while connected, and the
// buttons Check for updates, Update (only when an update is ready) and Help (only while the
// internet is reachable). It follows the update road's signals in one status line.
//
// A hidden switch: "#", the test-mode word and "#" typed while the box has the focus toggle
// the application's test mode; in test mode Check for updates first offers to install a
// local update package, which goes through the same checks as a downloaded one.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QHash>

// The address of the FAQ page for the chosen language (cLang): the German, Spanish, Italian and
// Korean pages add "/" and the code, Brazilian Portuguese adds "/br"; every other language,
// English and Chinese among them, has the base page.
QString norvelloFaqLink();

class BoxButton;
class FlatLabel;
class LinkButton;

class AboutBox : public AbstractBox {
    Q_OBJECT

public:
    enum UpdatingState {
        IdleState = 0,
        CheckingState = 1,
        LatestState = 2,
        DownloadingState = 3,
        FailedState = 4,
        ReadyState = 5,
    };

    AboutBox();

    // The test-mode word: a deployment setting, eight lower-case letters, "quillbee" unless
    // set. Not a secret: test mode only offers local update packages.
    static QString testWord();
    static void setTestWord(const QString &word);

    void setUpdatingState(UpdatingState state, bool force = false);
    void setDownloadProgress(qint64 ready, qint64 total);
    UpdatingState updatingState() const { return _state; }

    void testTestMode(const QString &text);
    bool collectingTestKeys() const { return _collecting; }

    LinkButton *versionLink() const { return _version; }
    LinkButton *longVersionLink() const { return _versionLong; }
    LinkButton *statusLink() const { return _status; }
    FlatLabel *providerLine() const { return _provider; }
    BoxButton *checkButton() const { return _check; }
    BoxButton *updateButton() const { return _update; }
    BoxButton *helpButton() const { return _help; }

public slots:
    void onVersion();
    void onUpdate();
    void onCheckUpdate();
    void onUpdateChecking();
    void onUpdateLatest();
    void onUpdateDownloading(qint64 ready, qint64 total);
    void onUpdateFailed();
    void onUpdateReady();
    void onHelpLink();
    void onInternetStateChange(bool available);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    void changeTestMode();
    void clearTestKeys();
    void addTestKey(const QString &text);
    void relayout();

    UpdatingState _state = IdleState;
    LinkButton *_version = nullptr;
    LinkButton *_versionLong = nullptr;
    LinkButton *_status = nullptr;
    FlatLabel *_title = nullptr;
    FlatLabel *_provider = nullptr;
    BoxButton *_check = nullptr;
    BoxButton *_update = nullptr;
    BoxButton *_help = nullptr;
    bool _collecting = false;
    QString _testKeys;
    // The text of each key held down, by its scan code.
    QHash<quint32, QString> _pressedTexts;
};
