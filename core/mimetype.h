#pragma once

// The toolkit's MIME database plus one built-in type, WebP images.

#include <QMimeType>
#include <QStringList>

class MimeType {
public:
    enum TypeEnum {
        Known = 0, // described by the database
        WebP = 1,  // built in
    };

    explicit MimeType(TypeEnum type);
    explicit MimeType(const QMimeType &type);

    // The glob patterns; the first gives the suggested file extension. Empty for a name
    // the database does not know.
    QStringList globPatterns() const;

    // The filter of a file dialog.
    QString filterString() const;

private:
    QMimeType _typeStruct;
    TypeEnum _type;
};

// The built-in WebP type for exactly "image/webp", otherwise the database's type.
MimeType mimeTypeForName(const QString &mime);
