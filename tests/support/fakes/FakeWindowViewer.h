#pragma once

// The photo viewer's maker as a fake: "viewer.create", and viewers that record what they are
// asked to show by number, "viewer1.showPhoto peer 0x2a", "viewer2.showSingleMsgPhoto 0x1"
// (the photo's and the peer's or item's addresses in hexadecimal).

#include "app/WindowViewer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeMediaView : public MediaViewWindow {
public:
    FakeMediaView(CallLog *log, int number)
        : _log(log), _name(QStringLiteral("viewer%1").arg(number)) {}
    ~FakeMediaView() override { record(QStringLiteral("destroyed")); }

    void showPhoto(PhotoData *photo, Xmpp::Peer *peer) override {
        record(QStringLiteral("showPhoto peer %1 %2").arg(address(photo), address(peer)));
        show();
    }
    void showPhoto(PhotoData *photo, HistoryItem *item) override {
        record(QStringLiteral("showPhoto item %1 %2").arg(address(photo), address(item)));
        show();
    }
    void showSingleMsgPhoto(PhotoData *photo) override {
        record(QStringLiteral("showSingleMsgPhoto %1").arg(address(photo)));
        show();
    }

private:
    static QString address(const void *p) {
        return QStringLiteral("0x") + QString::number(quintptr(p), 16);
    }
    void record(const QString &call) { _log->add(_name + QLatin1Char('.') + call); }

    CallLog *_log;
    QString _name;
};

class FakeWindowViewer : public WindowViewer {
public:
    explicit FakeWindowViewer(CallLog *log) : _log(log) {}

    MediaViewWindow *createMediaView() override {
        _log->add(QStringLiteral("viewer.create"));
        return new FakeMediaView(_log, ++_made);
    }

private:
    CallLog *_log;
    int _made = 0;
};

using ScopedWindowViewer = ScopedInstall<WindowViewer, &setWindowViewer>;

} // namespace TestSupport
