#pragma once

// The full path under which a file that the user downloads or exports is written: asked in
// the save dialog (when the settings say so, or for "save as"), or a free name in the
// download folder. Received names come from peers: they are cleaned here, once, so that no
// name can leave the folder it is put in.
//
// User-interface thread only (the dialog road blocks in a modal dialog).

#include <QDir>
#include <QString>

namespace App {

// A peer-supplied file name made safe to put in a folder: ':', '/', '\\', CR and LF become
// "_", and a name that is then "." or ".." becomes empty (the callers' "no name" form).
QString cleanReceivedFileName(QString name);

// The folder of a download without a dialog for the download-path setting and the system's
// download folder: the system's for an empty setting, the temporary download folder for
// "tmp", else the setting itself. Without a system download folder a bare name would land in
// the process's current folder: the temporary download folder takes it instead.
QString downloadFolderFor(const QString &setting, const QString &systemFolder);

// The save dialog's filter with the extension of name offered first (see the definition).
QString saveFileFilterFor(const QString &filter, const QString &name);

// What the save dialog is given for a document: its own name, else the first file pattern of
// its MIME type without "*" (".unknown" without one); the filter of the type followed by all
// files, or none when the type has no pattern.
QString documentSaveName(const QString &name, const QString &mime);
QString documentSaveFilter(const QString &mime);
// title and filter: the dialog's; prefix: the first word of generated names ("video",
// "doc"); name: the suggested name without folder, or only an extension starting with ".",
// or empty; savingAs: show the dialog whatever the setting; dir: a folder to save in (a
// QDir without path means none). Returns the path, or an empty text when the user cancels.
QString saveFileName(const QString &title, const QString &filter, const QString &prefix,
                     QString name, bool savingAs, const QDir &dir = QDir());

} // namespace App
