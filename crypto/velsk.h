#pragma once

// Shared state and small helpers of the message, attachment, file and legacy encryption.

#include <QByteArray>
#include <QString>

#include <mutex>

namespace Orvo {

// Serialises every call into the primitive layer made by the message, head, reply,
// attachment and file encryption. Never held while a key-bundle lock is requested.
// Standard, non-recursive mutexes: thread checkers follow them and their order.
extern std::mutex velskMutex;

// Guards legacy block encryption; always taken after velskMutex, never before it.
extern std::mutex cryptoMutex;

using CryptoLock = std::lock_guard<std::mutex>;

// The one-time key index of a message or attachment made on the given local date:
// the day of the year modulo 100.
int oneTimeIndexForDayOfYear(int dayOfYear);
int currentOneTimeIndex();

// Compares two byte arrays in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Overwrites the bytes with zeros (a shared array is detached first, so only this copy
// is touched).
void wipeBytes(QByteArray &bytes);

// The message key, IV key and MAC key of one message, wiped when they go out of scope.
struct MessageKeys {
    QByteArray key;
    QByteArray iv;
    QByteArray mac;
    MessageKeys() = default;
    MessageKeys(const MessageKeys &) = delete;
    MessageKeys &operator=(const MessageKeys &) = delete;
    ~MessageKeys() {
        wipeBytes(key);
        wipeBytes(iv);
        wipeBytes(mac);
    }
    bool complete() const { return !key.isEmpty() && !iv.isEmpty() && !mac.isEmpty(); }
};

// Output names that never overwrite an existing file.
// Encryption: path, then path + "1", path + "2", ...
QString freeEncryptionPath(const QString &path);
// Decryption: path, then the name tried last followed by the next counter:
// path + "1", path + "12", path + "123", ...
QString freeDecryptionPath(const QString &path);

// Debug-log modules and levels used by this layer.
enum class LogModule { None = 0, SecretKey = 6, DataEncrypt = 7 };
enum class LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40 };
void writeLog(const char *file, int line, LogModule module, LogLevel level, const QString &text);

} // namespace Orvo

#define ORVO_LOG(module, level, text)                                                              \
    ::Orvo::writeLog(__FILE__, __LINE__, ::Orvo::LogModule::module, ::Orvo::LogLevel::level, (text))
