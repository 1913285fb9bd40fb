#pragma once

// The file dialogs as a scripted save dialog: every save dialog shown is recorded as its
// caption, start file and filter, and answered with `answer` (empty: cancelled), or by
// `answerFor` when it is set; the open dialogs answer nothing. Settings writes are counted.
// Installed with setFileDialogBackend().

#include "ui/widgets/filedialog.h"

#include <QStringList>

#include <functional>

namespace TestSupport {

class FakeSaveDialog : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *, const QString &, const QString &,
                                 const QString &) override {
        return {};
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return {};
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &start,
                            const QString &filter) override {
        const QStringList dialog{caption, start, filter};
        shown << dialog;
        return answerFor ? answerFor(dialog) : answer;
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override {
        return {};
    }
    void writeUserSettings() override { ++writes; }

    QString answer;
    std::function<QString(const QStringList &dialog)> answerFor;
    QList<QStringList> shown;
    int writes = 0;
};

} // namespace TestSupport
