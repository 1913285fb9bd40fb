#pragma once

// Records what the helper's parts send to the main program, one frame per entry, and lets a
// test answer a request while the part waits for it.

#include "webhelper/lanternix/LanternixSender.h"

#include <QList>
#include <QString>

#include <functional>

struct SentFrame {
    QString category;
    QString name;
    QString payload;
    bool operator==(const SentFrame &other) const {
        return category == other.category && name == other.name && payload == other.payload;
    }
};

class RecordingSender : public LanternixSender {
public:
    void writeFeedback(const QString &name, const QString &payload) override {
        record({QStringLiteral("feedback"), name, payload});
    }
    void writeWebfile(const QString &name, const QString &payload) override {
        record({QStringLiteral("webfile"), name, payload});
    }
    void writeIQ(const QString &name, const QString &payload) override {
        record({QStringLiteral("iq"), name, payload});
    }

    QList<SentFrame> frames;
    // Called with each frame as it is sent.
    std::function<void(const SentFrame &)> onFrame;

private:
    void record(const SentFrame &frame) {
        frames.append(frame);
        if (onFrame) onFrame(frame);
    }
};

inline char *toString(const SentFrame &frame) {
    return qstrdup(qPrintable(frame.category + QLatin1Char(':') + frame.name + QLatin1Char(':') +
                              frame.payload));
}
