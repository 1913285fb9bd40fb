#pragma once

// Reads a ".strings" language file, then an optional cover file whose entries win over the
// main file's. All work happens in the constructor; afterwards errors() (at most one: the
// load stops at the first) and warnings() tell what happened, and found() gives the texts
// read in reading mode.
//
// An entry is  "key" = "value";  between whitespace, // line and /* block */ comments.
// In a value: \n a line feed; \" \\ \{ the second character; {tag} a tag; a counted tag
// {tag:form 0|form 1|form 2} with "#" where the number goes. Files may be UTF-8 (with or
// without a byte-order mark) or UTF-16 of either byte order (with or without one).

#include "lang/langloader.h"
#include "lang/langloaderrequest.h"

#include <QMap>

class LangLoaderPlain : public LangLoader {
public:
    // Files larger than this are refused.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    explicit LangLoaderPlain(const QString &file,
                             const LangLoaderRequest &request = LangLoaderRequest(),
                             const QString &cover = QString());

    // The values read in reading mode, by key (counted forms are never among them).
    QMap<LangKey, QString> found() const { return _result; }

private:
    // Records the reason and answers false when the file could not be read whole.
    bool loadFile(const QString &path, bool cover);
    // One entry; false when only junk is left. Throws Exception.
    bool readKeyValue(const char *&from, const char *end);

    QString _file;
    QString _cover;
    LangLoaderRequest _request;
    bool _readAll = false;
    QMap<LangKey, QString> _result;
};
