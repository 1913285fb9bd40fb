#pragma once

// The two boxes that announce a new version.
//
// UpgradeBox: an update is ready; OK runs the given action (the title bar's restart into the
// Updater) and closes, Cancel, the close button, Escape and a click outside dismiss it. The
// release notes show read-only under the tip when there are any.
//
// ForceUpgradeBox: the server demands a newer version. Its callers show it with the layer
// held and it has no close button, so only Escape closes it. With no note it starts a forced
// update check at once; it shows the download progress and enables Update once the package
// is ready; a failure closes it and tells the user in an information box.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

#include <functional>

class BoxButton;
class FlatTextarea;
class ImageButton;
class QLabel;

class UpgradeBox : public AbstractBox {
    Q_OBJECT

public:
    UpgradeBox(std::function<void()> action, const QString &note);

    BoxButton *okButton() const { return _ok; }
    BoxButton *cancelButton() const { return _cancel; }
    ImageButton *ownCloseButton() const { return _close; }
    FlatTextarea *noteField() const { return _note; }
    const Text &tip() const { return _tip; }

public slots:
    void onSubmit();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    void initReleaseNote(const QString &note);
    void init();

    QString _title;
    BoxButton *_ok = nullptr;
    BoxButton *_cancel = nullptr;
    ImageButton *_close = nullptr;
    Text _tip;
    int _tipWidth = 0;
    FlatTextarea *_note = nullptr;
    std::function<void()> _action;
};

class ForceUpgradeBox : public AbstractBox {
    Q_OBJECT

public:
    explicit ForceUpgradeBox(const QString &note);

    FlatTextarea *noteField() const { return _note; }
    QLabel *progressLabel() const { return _progress; }
    BoxButton *updateButton() const { return _update; }

public slots:
    void onUpgrade();
    void onUpdateDownloading(qint64 ready, qint64 total);
    void onUpdateFailed();
    void onUpdateReady();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override {}

private:
    void init();

    QString _title;
    FlatTextarea *_note = nullptr;
    QLabel *_progress = nullptr;
    BoxButton *_update = nullptr;
};
