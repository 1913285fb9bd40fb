#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file that comes with a deployment of the service, in INI form:
//
//     ; comment
//     [section]
//     key = value
//
// Each layer reads its own section from it. The file is read strictly and whole: one that is
// not UTF-8 text of sections and key=value lines is refused, so every reader sees the same
// verdict, and a refused file supplies nothing.
class DeploymentFile {
public:
    // The file at `path`, or nothing, with the reason (naming the file and what is wrong)
    // in *error when given.
    static std::optional<DeploymentFile> open(const QString &path, QString *error = nullptr);
    // The same over the bytes of a file; `name` names it in the reason.
    static std::optional<DeploymentFile> parse(const QByteArray &bytes, const QString &name,
                                               QString *error = nullptr);

    // Keys are "section/key" ("key" alone before the first section).
    bool contains(const QString &key) const { return _values.contains(key); }
    QString value(const QString &key) const { return _values.value(key); }
    // Every key the file set, in no particular order.
    QStringList keys() const { return _values.keys(); }

private:
    QHash<QString, QString> _values;
};
