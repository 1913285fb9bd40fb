/*
 * Turns upload requests into log lines and stored callbacks, so a test can check what was asked
 * for and then decide when and how an upload ends. The three overrides work alike: record() writes
 * the request to the shared CallLog first, then the callbacks are moved into public members.
 * Single uploads and image groups keep their done callbacks apart but share one progress slot, so
 * a later request of either kind replaces the progress callback.
 */
#pragma once

// An upload front end that starts nothing: it records each request as "uploadImages <peer>
// ids=<a,b> keys=<a,b> paths=<a,b> encrypt=<0|1> head=<text>", "uploadDocument ..." or
// "uploadAudio ..." (one id, key and path) and keeps the callbacks of the last one, which the
// test fires itself. Install with ScopedUploader.

#include "files/FileUploader.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class RecordingFileUploader : public FileUploader {
public:
    explicit RecordingFileUploader(CallLog *log) : _log(log) {}

    void uploadAudio(const QString &peer, const QString &id, const QString &key,
                     const QString &path, bool encrypt, QString head, FileUploadDone done,
                     FileUploadProgress progress) override {
        // The single id, key and path become one-item lists, so record() can format them like a
        // group; id "a" is logged as ids=a.
        record("uploadAudio", peer, {id}, {key}, {path}, encrypt, head);
        singleDone = std::move(done);
        // The parameter hides the member of the same name, so this-> is needed to reach the
        // member.
        this->progress = std::move(progress);
    }
    void uploadDocument(const QString &peer, const QString &id, const QString &key,
                        const QString &path, bool encrypt, QString head, FileUploadDone done,
                        FileUploadProgress progress) override {
        record("uploadDocument", peer, {id}, {key}, {path}, encrypt, head);
        singleDone = std::move(done);
        this->progress = std::move(progress);
    }
    void uploadImages(const QString &peer, const QStringList &ids, QStringList keys,
                      QStringList paths, bool encrypt, QString head, FilesUploadDone done,
                      FileUploadProgress progress) override {
        record("uploadImages", peer, ids, keys, paths, encrypt, head);
        groupDone = std::move(done);
        this->progress = std::move(progress);
    }

    // Set by uploadAudio and uploadDocument alike; uploadImages leaves it as it was.
    FileUploadDone singleDone;
    FilesUploadDone groupDone;
    FileUploadProgress progress;

private:
    void record(const char *what, const QString &peer, const QStringList &ids,
                const QStringList &keys, const QStringList &paths, bool encrypt,
                const QString &head) {
        // The first arg() call fills %1 to %5 together, leaving %6 and %7 to the chained calls.
        // The head goes in last, so percent signs in its text are not taken for markers.
        _log->add(QStringLiteral("%1 %2 ids=%3 keys=%4 paths=%5 encrypt=%6 head=%7")
                      .arg(QLatin1String(what), peer, ids.join(QLatin1Char(',')),
                           keys.join(QLatin1Char(',')), paths.join(QLatin1Char(',')))
                      .arg(int(encrypt))
                      .arg(head));
    }

    // Borrowed, never deleted here: the log has to outlive this object's last upload call.
    CallLog *_log;
};

using ScopedUploader = ScopedInstall<FileUploader, &App::setUploader>;

} // namespace TestSupport
