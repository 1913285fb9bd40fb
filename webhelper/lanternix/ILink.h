#pragma once

// A clickable spot of a download row. A left click hands the handler the link's action word
// and the file key; any other button does nothing. A link lives for one hit test or click.

#include <QObject>
#include <QString>

#include <functional>

class ILink : public QObject {
public:
    using Handler = std::function<void(const QString &action, const QString &fileKey)>;

    ILink(const QString &fileKey, QObject *parent) : QObject(parent), _fileKey(fileKey) {}

    virtual void onClick(Qt::MouseButton button, const Handler &handler) = 0;
    QString fileKey() const { return _fileKey; }

protected:
    void clicked(Qt::MouseButton button, const Handler &handler, const char *action) const;

private:
    const QString _fileKey;
};

// A link of one action word.
template <const char *Word>
class ActionLink : public ILink {
public:
    using ILink::ILink;
    static constexpr const char *Action = Word;
    void onClick(Qt::MouseButton button, const Handler &handler) override {
        clicked(button, handler, Word);
    }
};

inline constexpr char OpenInFolderAction[] = "openfilefolder";
inline constexpr char RemoveAction[] = "removedownloadfile";
inline constexpr char RedownloadAction[] = "redownloadfile";

class OpenInFolderLink : public ActionLink<OpenInFolderAction> {
public:
    using ActionLink::ActionLink;
};

class RemoveLink : public ActionLink<RemoveAction> {
public:
    using ActionLink::ActionLink;
};

class RedownloadLink : public ActionLink<RedownloadAction> {
public:
    using ActionLink::ActionLink;
};
