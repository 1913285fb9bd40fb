#include "files/DataTasks.h"

#include "core/appfiles.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/CloudFileManager.h"
#include "files/DataTaskServices.h"
#include "files/LogsUploadOwner.h"
#include "session/login/sessionstate.h"
#include "storage/localpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <utility>

namespace {

constexpr uint16 kPathUploadTimeoutSec = 20864;

// Chat-list entries go to their receiver, which owns them then; a receiver that is gone
// takes nothing, and they stay to be freed with the task (freeUndelivered).
void deliverDialogs(const QSharedPointer<Xmpp::XmppAbstractResultHandler> &handler,
                    QMap<QString, Xmpp::Dialog *> &dialogs, TaskId task) {
    const auto *owned = dynamic_cast<const Xmpp::XmppOwnedResultHandler *>(handler.data());
    if (!handler || (owned && !owned->owner())) return;
    const QMap<QString, Xmpp::Dialog *> delivered = std::exchange(dialogs, {});
    (*handler)(delivered, task);
}

void freeUndelivered(const QMap<QString, Xmpp::Dialog *> &dialogs) {
    if (dialogs.isEmpty()) return;
    if (DataTaskServices *services = dataTaskServices()) services->freeDialogs(dialogs);
}
constexpr uint16 kUploadRetries = 3;
// The platform word the server knows this client by.
const QString kPlatform = QStringLiteral("desktop.osx");

struct CachedFile {
    QString path;
    QString name;
    qint64 size = 0;
};

// Writes content into a new file of the user folder (or the cache folder before login)
// named base, "base (2)", "base (3)" and so on. The file is created exclusively, so a name
// another writer took meanwhile is never opened.
CachedFile writeCacheFile(const QString &base, const QByteArray &content) {
    QString folder = Local::userPath();
    if (folder.isEmpty()) folder = cWorkingDir() + QStringLiteral("cache/");
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    CachedFile result;
    bool madeFolder = false;
    for (int n = 1;; ++n) {
        result.name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        result.path = prefix + result.name;
        if (QFileInfo::exists(result.path)) continue;
        QFile file(result.path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.write(content) != content.size() || !file.flush())
                LOG_E(QStringLiteral("cache file write failed"));
            file.close();
            break;
        }
        if (QFileInfo::exists(result.path)) continue; // taken between the check and the open
        if (madeFolder) {
            LOG_E(QStringLiteral("cache file could not be created"));
            break;
        }
        madeFolder = true;
        QDir().mkpath(cWorkingDir() + QStringLiteral("cache/"));
        --n;
    }
    result.size = QFileInfo(result.path).size();
    return result;
}

// The program's wall clock (a test's clock where one is installed).
QString nowMs() { return QString::number(unixtimeMs()); }

} // namespace

FileCacheTask::FileCacheTask(const QByteArray &content, Callback callback)
    : _content(content), _callback(std::move(callback)) {}

void FileCacheTask::process() {
    const CachedFile file = writeCacheFile(App::toMD5(nowMs()), _content);
    _filePath = file.path;
    _fileName = file.name;
    _size = file.size;
}

void FileCacheTask::finish() {
    if (_callback) _callback(_filePath, _fileName, _size);
}

FilesCacheTask::FilesCacheTask(const QList<QByteArray> &contents, Callback callback)
    : _contents(contents), _callback(std::move(callback)) {}

void FilesCacheTask::process() {
    _filePaths.clear();
    _fileNames.clear();
    _sizes.clear();
    const QString self = Xmpp::selfName();
    for (int i = 0; i < _contents.size(); ++i) {
        const QString base = App::toMD5(QStringLiteral("%1_%2%3").arg(self, nowMs()).arg(i));
        const CachedFile file = writeCacheFile(base, _contents.at(i));
        _filePaths.append(file.path);
        _fileNames.append(file.name);
        _sizes.append(file.size);
    }
}

void FilesCacheTask::finish() {
    if (_callback) _callback(_filePaths, _fileNames, _sizes);
}

DialogLoadTask::DialogLoadTask(bool initialLoad,
                               QSharedPointer<Xmpp::XmppAbstractResultHandler> handler)
    : _handler(std::move(handler)), _initialLoad(initialLoad) {}

DialogLoadTask::~DialogLoadTask() { freeUndelivered(_dialogs); }

void DialogLoadTask::process() {
    LOG_I(QStringLiteral("dialogs load task process"));
    DataTaskServices *services = dataTaskServices();
    if (!services) return;
    const bool security = cSecurityMode();
    if (_initialLoad) {
        // The lists first: which chats come first is known from each chat's last message
        // alone, so only their contacts are read before the rows.
        services->loadDataLists();
        _pages = services->dialogPages(security, kFirstPage, kPageSize);
        if (_pages.isEmpty()) {
            while (services->loadStoredPeers(std::numeric_limits<int>::max())) {}
        }
    }
    if (_pages.isEmpty()) _dialogs = services->lastDialogs(security, _initialLoad);
    else _dialogs = services->lastDialogsOf(security, _pages.takeFirst());
}

void DialogLoadTask::finish() {
    deliverDialogs(_handler, _dialogs, id());
    if (_initialLoad)
        if (DataTaskServices *services = dataTaskServices()) services->startFetch();
}

DialogPageTask::DialogPageTask(const QStringList &names,
                               QSharedPointer<Xmpp::XmppAbstractResultHandler> handler)
    : _names(names), _handler(std::move(handler)) {}

DialogPageTask::~DialogPageTask() { freeUndelivered(_dialogs); }

void DialogPageTask::process() {
    if (DataTaskServices *services = dataTaskServices())
        _dialogs = services->lastDialogsOf(cSecurityMode(), _names);
}

void DialogPageTask::finish() { deliverDialogs(_handler, _dialogs, id()); }

StoredPeersTask::StoredPeersTask(int count, Callback callback)
    : _count(count), _callback(std::move(callback)) {}

void StoredPeersTask::process() {
    if (DataTaskServices *services = dataTaskServices()) _more = services->loadStoredPeers(_count);
}

void StoredPeersTask::finish() {
    if (_callback) _callback(_more, id());
}

MessageLoadTask::MessageLoadTask(const QString &peer, const QString &fromMessage, int offset,
                                 int count, QSharedPointer<Xmpp::XmppAbstractResultHandler> handler)
    : _peer(peer),
      _fromMessage(fromMessage),
      _offset(offset),
      _count(count),
      _handler(std::move(handler)) {}

void MessageLoadTask::process() {
    if (DataTaskServices *services = dataTaskServices())
        _ids = services->loadMessages(_peer, _fromMessage, _offset, _count, cSecurityMode());
}

void MessageLoadTask::finish() {
    if (_handler) (*_handler)(_peer, _ids, id());
}

AttentionMessageLoader::AttentionMessageLoader(QObject *parent) : QObject(parent) {
    // The panel may take the signal queued.
    qRegisterMetaType<TaskId>("TaskId");
}

AttentionMessageLoadTask::AttentionMessageLoadTask(const QString &group, const QString &fromMessage,
                                                   int count, AttentionMessageLoader *loader)
    : _group(group), _fromMessage(fromMessage), _count(count), _loader(loader) {}

void AttentionMessageLoadTask::process() {
    if (DataTaskServices *services = dataTaskServices())
        _ids = services->loadGroupAttentionMsg(_group, _fromMessage, _count);
}

void AttentionMessageLoadTask::finish() {
    if (_loader) emit _loader->loaded(id(), _ids);
}

TopicMessageLoadTask::TopicMessageLoadTask(const QString &peer, const QString &topic,
                                           const QString &fromMessage, int count,
                                           QSharedPointer<Xmpp::XmppAbstractResultHandler> handler)
    : _peer(peer),
      _topic(topic),
      _fromMessage(fromMessage),
      _count(count),
      _handler(std::move(handler)) {}

void TopicMessageLoadTask::process() {
    if (DataTaskServices *services = dataTaskServices())
        _ids = services->loadTopicMessages(_topic, _fromMessage, _count);
}

void TopicMessageLoadTask::finish() {
    if (_handler) (*_handler)(_peer, _ids, id());
}

TopicMessageExportTask::TopicMessageExportTask(const QString &peer, const QString &topic,
                                               const QString &targetPath, Callback callback)
    : _peer(peer), _topic(topic), _targetPath(targetPath), _callback(std::move(callback)) {}

void TopicMessageExportTask::process() {
    DataTaskServices *services = dataTaskServices();
    _targetPath = services ? services->exportTopicHistory(_peer, _topic, _targetPath) : QString();
}

void TopicMessageExportTask::finish() {
    if (_callback) _callback(_targetPath, id());
}

MessageSearchTask::MessageSearchTask(const QString &text, const QString &peer,
                                     const QString &fromMessage, int count,
                                     QSharedPointer<Xmpp::XmppAbstractResultHandler> handler)
    : _text(text),
      _peer(peer),
      _fromMessage(fromMessage),
      _count(count),
      _handler(std::move(handler)) {}

void MessageSearchTask::process() {
    if (DataTaskServices *services = dataTaskServices())
        _messages =
            services->searchMessages(_text, _peer, _fromMessage, _count, _found, cSecurityMode());
}

void MessageSearchTask::finish() {
    const bool firstPage = _fromMessage.isEmpty();
    if (_handler) (*_handler)(firstPage, firstPage ? _found : 0, _messages, id());
}

LogsCollectionTask::LogsCollectionTask(const QString &collectId, const QString &startTime,
                                       const QString &endTime)
    : _collectId(collectId), _startTime(startTime), _endTime(endTime) {}

void LogsCollectionTask::process() {
    QString platform = kPlatform;
    platform.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString prefix = QStringLiteral("%1_%2").arg(Xmpp::selfName(), platform);
    _archiveName = logsCollection(prefix, _startTime, _endTime);
}

void LogsCollectionTask::finish() {
    if (_archiveName.isEmpty()) return;
    LogsUploadOwner *owner = logsUploadOwner();
    if (!owner) {
        LOG_W(QStringLiteral("collected logs not sent: no receiver of the result"));
        return;
    }
    (void)fileManager()->upload(Xmpp::selfName(), {_collectId, _archiveName},
                                cWorkingDir() + QStringLiteral("DebugLogs/") + _archiveName,
                                owner->fileResultCallback(&LogsUploadOwner::onLogsSent), false,
                                QString(), kPathUploadTimeoutSec, kUploadRetries);
}
