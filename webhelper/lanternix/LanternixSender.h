#pragma once

// Where the helper's parts hand what they send to the main program: one frame of the
// category the writer names, with the message name and its text payload (the writer encodes
// it). The socket client is the one real sender; a part without a sender sends nothing.

#include <QString>

class LanternixSender {
public:
    virtual ~LanternixSender() = default;

    virtual void writeFeedback(const QString &name, const QString &payload) = 0;
    virtual void writeWebfile(const QString &name, const QString &payload) = 0;
    virtual void writeIQ(const QString &name, const QString &payload) = 0;
};
