#pragma once

// The interface languages as radio buttons (a custom language file first, when one is in use).
// Choosing another asks, in the chosen language, whether to restart; confirming saves the
// choice and restarts into the settings page, cancelling checks the current language again.
// A press with Control, Alt and Shift held checks the built-in language files and reports
// their errors or warnings in a box.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

#include <QVector>

class BoxButton;
class ConfirmBox;
class Radiobutton;

class LanguageBox : public AbstractBox {
    Q_OBJECT

public:
    // The longest warnings text the hidden check shows whole; a longer one is cut to two
    // characters less and "..".
    static constexpr int kMaxWarningsLength = 256;

    LanguageBox();
    ~LanguageBox() override;

    const QVector<Radiobutton *> &buttons() const { return _langs; }
    BoxButton *okButton() const { return _done; }

    // What the hidden check shows for one language file's errors and warnings; empty when
    // both are empty.
    static QString checkReport(const QString &code, const QString &errors, const QString &warnings);

public slots:
    void onChange();
    void onRestore();
    void onSave();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    QVector<Radiobutton *> _langs;
    BoxButton *_done = nullptr;
};

// Asks, in the texts of language `value` (0 English, 1 Chinese, -1 the custom file; the built-in
// text for what the file lacks), whether to restart in it, on the window's layer in place of
// the box shown there. Confirming restarts in it (restartInLanguage); the box is returned so
// that its opener can follow it.
ConfirmBox *askLanguageRestart(int value);
// Stores the language, writes the settings and quits to restart into the settings page.
void restartInLanguage(int value);
