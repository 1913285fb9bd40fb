#pragma once

// Stands in for the helper's confirmation box: records each question and lets the test
// accept it (or leave it unanswered, as a cancel does).

#include "webhelper/lanternix/LanternixConfirm.h"

#include <QList>

struct ConfirmQuestion {
    QString text;
    QString okText;
    QString cancelText;
    std::function<void()> accepted;
};

class RecordingConfirm : public LanternixConfirm {
public:
    void confirm(const QString &text, const QString &okText, const QString &cancelText,
                 std::function<void()> accepted) override {
        questions.append({text, okText, cancelText, std::move(accepted)});
    }
    void acceptLast() { questions.last().accepted(); }

    QList<ConfirmQuestion> questions;
};
