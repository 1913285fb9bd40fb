#pragma once

// The local container file ("ZDF$"), in which every local file other than the databases is
// written, and the encrypted blocks it carries.
//
// Container: magic "ZDF$"; version (int32, little-endian; written as appVersion()); the data
// section, byte arrays one after another in data-stream form (uint32 big-endian length, or
// 0xFFFFFFFF for a null array, then the bytes); then 16 bytes of MD5 over (data section,
// its size as int32 LE, the version as int32 LE, the magic). A file with the safe option
// exists as two alternating copies, name + "0" and name + "1": the older one is rewritten
// and the newer one deleted only after the new copy is complete; a reader takes the newer
// valid copy and deletes the other one.
//
// Encrypted block: 16 bytes of message key (the first 16 bytes of SHA-1 of the padded
// plaintext) followed by the padded plaintext under AES-256-IGE with the key and vector
// derived from the local key and the message key. Plaintext: uint32 LE length L (including
// these four bytes), the payload (data-stream values, version Qt_5_1), random padding up to
// a multiple of 16 (none when L already is one).
//
// Files and folders are readable by their owner only. Values never reach the log.

#include "core/types.h"
#include "storage/localpaths.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

#include <functional>

namespace Local {

class zvqAuthKey;

constexpr QDataStream::Version kLocalStreamVersion = QDataStream::Qt_5_1;

// One container being read. After a successful readFile, data holds the data section and
// stream reads it from the start; after readEncryptedFile, data holds the plaintext of the
// block and stream reads from its offset 4.
struct FileReadDescriptor {
    FileReadDescriptor() = default;
    ~FileReadDescriptor();
    FileReadDescriptor(const FileReadDescriptor &) = delete;
    FileReadDescriptor &operator=(const FileReadDescriptor &) = delete;

    // Points buffer and stream at data (read-only), at the given offset.
    void attach(int offset);
    void detach();

    int32 version = 0;
    QByteArray data;
    QBuffer buffer;
    QDataStream stream;
};

// A plaintext block being built (stream writes the payload after the four bytes kept for
// the length) or one decrypted by decryptLocal (stream reads the payload).
struct EncryptedDescriptor {
    EncryptedDescriptor() = default;
    // For writing: room for size bytes of payload, the length field and the padding.
    explicit EncryptedDescriptor(uint32 size);
    ~EncryptedDescriptor();
    EncryptedDescriptor(const EncryptedDescriptor &) = delete;
    EncryptedDescriptor &operator=(const EncryptedDescriptor &) = delete;

    // Detaches the stream and closes the buffer.
    void finish();

    QByteArray data;
    QBuffer buffer;
    QDataStream stream;
};

// One container being written. It is written to the copy chosen by the safe option and
// finished (checksum written, other copy deleted) by finish() or the destructor. When
// storage is not working for the options, or the file cannot be opened, every write fails
// and nothing is deleted. When a write fails, finish() removes the incomplete copy and
// keeps the other one.
class FileWriteDescriptor {
public:
    FileWriteDescriptor(const QString &name, int options = FileOption_User | FileOption_Safe);
    FileWriteDescriptor(uint64 key, int options = FileOption_User | FileOption_Safe);
    ~FileWriteDescriptor();
    FileWriteDescriptor(const FileWriteDescriptor &) = delete;
    FileWriteDescriptor &operator=(const FileWriteDescriptor &) = delete;

    bool isOpen() const { return _file.isOpen(); }

    // Appends one byte array in data-stream form. False when the file is not open.
    bool writeData(const QByteArray &data);
    // prepareEncrypted, then writeData. False when the key is not ready.
    bool writeEncrypted(EncryptedDescriptor &data, const zvqAuthKey &key);
    // Turns a plaintext block into an encrypted block (also for blocks kept in memory).
    // Empty, with a log line, when the key is not ready.
    static QByteArray prepareEncrypted(EncryptedDescriptor &data, const zvqAuthKey &key);

    // Writes the checksum, closes the file and deletes the other copy; once.
    void finish();

private:
    void init(const QString &name, int options);

    QFile _file;
    QDataStream _stream;
    QString _toDelete;
    HashMd5 _md5;
    int32 _dataSize = 0;
    bool _failed = false;
};

// Reads and verifies a container; see the header comment for which copy wins.
[[nodiscard]] bool readFile(FileReadDescriptor &result, const QString &name,
                            int options = FileOption_User | FileOption_Safe);

// Decrypts and verifies one encrypted block into result (cut to L bytes, stream at 4).
[[nodiscard]] bool decryptLocal(EncryptedDescriptor &result, const QByteArray &encrypted,
                                const zvqAuthKey &key);

// readFile, then decrypt the first byte array of its data section. On success the
// descriptor's data is the plaintext and its stream reads from offset 4; the version stays
// the container's. On failure data is empty and the version 0.
[[nodiscard]] bool readEncryptedFile(FileReadDescriptor &result, const QString &name, int options,
                                     const zvqAuthKey &key);
[[nodiscard]] bool readEncryptedFile(FileReadDescriptor &result, uint64 fileKey, int options,
                                     const zvqAuthKey &key);

// A new file key: never 0 and never one whose file ("…0", or with the safe option "…1")
// exists. 0 when the folder for the options is not set. Not reserved on disk.
uint64 genKey(int options = FileOption_User | FileOption_Safe);
// The same with the candidates drawn from `random` (tests force collisions with it).
uint64 genKey(int options, const std::function<uint64()> &random);
// Deletes the file of a key (both copies with the safe option).
void clearKey(uint64 key, int options = FileOption_User | FileOption_Safe);
// Whether path + "0" exists, or with the safe option path + "1".
bool keyAlreadyUsed(const QString &path, int options = FileOption_User | FileOption_Safe);

// True when the stream status is Ok; otherwise logs it and returns false. Readers call it
// after each value or group of values.
bool _checkStreamStatus(QDataStream &stream);
// The size of a text in the data stream: 2 * length + 4.
uint32 _stringSize(const QString &text);

} // namespace Local
