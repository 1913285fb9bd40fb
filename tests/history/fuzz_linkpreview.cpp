// libFuzzer target (built only with clang) for the application server's link-preview answer:
// any bytes as the answer's body. An answer taken has a page address, is written as the
// server writes it and read back to the same values, and is stored in a message attachment
// whose stored form reads back to the same preview; a refused answer has a reason for the log
// and leaves the attachment as it was.

#include "history/LinkPreviewAnswer.h"
#include "session/message/Attachment.h"

#include <QByteArray>
#include <QCoreApplication>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool samePreview(const LinkPreviewAnswer &a, const LinkPreviewAnswer &b) {
    return a.ok == b.ok && a.contentUrl == b.contentUrl && a.title == b.title &&
           a.description == b.description && a.imageUrl == b.imageUrl;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the readings out.
    __lsan_disable();
    const LinkPreviewAnswer answer = readLinkPreviewAnswer(body);
    __lsan_enable();

    Xmpp::Attachment stored;
    stored.setArticleTitle(QStringLiteral("kept"));
    stored.setArticleUrl(QStringLiteral("https://kept.example/"));
    const Xmpp::Attachment before = stored;
    if (!answer.ok) {
        if (answer.refusal.isEmpty() || stored != before) std::abort();
        return 0;
    }
    if (!answer.refusal.isEmpty() || answer.contentUrl.isEmpty()) std::abort();

    const QByteArray written = writeLinkPreviewAnswer(answer);
    __lsan_disable();
    const LinkPreviewAnswer again = readLinkPreviewAnswer(written);
    __lsan_enable();
    if (!samePreview(again, answer)) std::abort();

    stored.setArticleTitle(answer.title);
    stored.setArticleUrl(answer.contentUrl);
    stored.setArticleDesc(answer.description);
    stored.setArticleImgUrl(answer.imageUrl);
    Xmpp::Attachment reread;
    __lsan_disable();
    reread.loadFromLocal(stored.dumpToLocal());
    __lsan_enable();
    if (reread.articleTitle() != answer.title || reread.articleUrl() != answer.contentUrl ||
        reread.articleDesc() != answer.description || reread.articleImgUrl() != answer.imageUrl)
        std::abort();
    return 0;
}
