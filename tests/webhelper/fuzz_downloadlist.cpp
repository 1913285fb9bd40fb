// libFuzzer target (built only with clang) for the history entries the helper's download pane
// reads from the main program's answers: the input, cut at its first byte 0xff, is the "data"
// of a list answer and of the progress answer that follows it, as JSON text. The pane's model
// stays consistent throughout (Qt's model tester, fatal on any fault); afterwards its days run
// newest first, every file sits under the day of its creation time, newest first, once under
// its own non-empty key, and its percentage lies between 0 and 100.

#include "webhelper/lanternix/DownloadFileModel.h"
#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/ModelItem.h"
#include "webhelper/lanternix/ModelItemFile.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>
#include <QSet>
#include <QTimeZone>
#include <QTimerEvent>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray downloadAnswer(const QString &key, const QByteArray &data) {
    return "{\"key\":\"" + key.toLatin1() + "\",\"data\":" + data + "}";
}

void checkTree(const DownloadFileTree &pane) {
    const QList<ModelItemBase *> &days = pane.model()->root()->items();
    QSet<QString> keys;
    for (int d = 0; d < days.size(); ++d) {
        const ModelItemBase *day = days[d];
        if (day->itemType() != ModelItemBase::DateItem || day->items().isEmpty()) std::abort();
        if (d > 0 && days[d - 1]->sortValue() <= day->sortValue()) std::abort();
        for (int f = 0; f < day->items().size(); ++f) {
            const auto *file = static_cast<const ModelItemFile *>(day->items()[f]);
            if (file->itemType() != ModelItemBase::FileItem || file->parentItem() != day)
                std::abort();
            if (f > 0 && day->items()[f - 1]->sortValue() < file->sortValue()) std::abort();
            if (ModelItemDate::dayOf(file->createTime(), QTimeZone::systemTimeZone()) !=
                day->sortValue())
                std::abort();
            if (file->key().isEmpty() || keys.contains(file->key())) std::abort();
            keys.insert(file->key());
            if (!(file->downloadPercent() >= 0 && file->downloadPercent() <= 100)) std::abort();
        }
    }
    if (pane.showsList() != !keys.isEmpty()) std::abort();
}

} // namespace

// The font configuration library keeps what it found for the process's life.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the offscreen platform's teardown at exit fails after libFuzzer's end.
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg) std::abort();
    });
    QLoggingCategory::setFilterRules(QStringLiteral("lanternix.downloads.debug=false"));
    LanternixConfigure::SetRealScale(LanternixConfigure::dbisOne);
    LanternixConfigure::init();
    // What Qt and the pane set up once on first use (fonts, pictures, the time zone), so that
    // the leak check of each input does not count it.
    DownloadFileTree warm;
    (void)ModelItemDate::dayOf(0, QTimeZone::systemTimeZone());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int cut = input.indexOf('\xff');
    const QByteArray list = cut < 0 ? input : input.left(cut);
    const QByteArray progress = cut < 0 ? QByteArray() : input.mid(cut + 1);

    DownloadFileTree pane;
    QAbstractItemModelTester tester(pane.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QString listKey, progressKey;
    QObject::connect(&pane, &DownloadFileTree::requestFileList,
                     [&](const QString &key) { listKey = key; });
    QObject::connect(&pane, &DownloadFileTree::requestFileDownloadOffsetList,
                     [&](const QString &key, const QStringList &) { progressKey = key; });
    pane.toRequestFileList();
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the answers' reading out.
    __lsan_disable();
    pane.onRequestFileList(downloadAnswer(listKey, list));
    __lsan_enable();
    checkTree(pane);
    if (pane.pollTimerId() != 0) {
        QTimerEvent tick(pane.pollTimerId());
        QCoreApplication::sendEvent(&pane, &tick);
        if (!progressKey.isEmpty()) {
            __lsan_disable();
            pane.onRequestFileDownloadOffset(downloadAnswer(progressKey, progress));
            __lsan_enable();
            checkTree(pane);
        }
    }
    return 0;
}
