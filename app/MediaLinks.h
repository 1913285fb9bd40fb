#pragma once

// The clickable links over a message's media: a photo opens in the viewer; a video, voice
// message or document opens (or plays, or plays inline as an animation), downloads to a
// place the user picks to be opened when it arrives, saves a copy, cancels its download, or
// shows its file in the system's file browser. Every link points at one record of the media
// registries and owns nothing; only the left button acts, and a placeholder record (date 0)
// ignores every click. type() answers the exact class name; other code tells links apart by
// it.
//
// The save and open flows are static so that the context menus, the shared-files overview
// and the audio player call them directly. They reach the main content and the history layer
// through App::mainContentTargets() and App::linkItems() (app/LinkTargets.h) and the items
// through the item registry (app/ItemRegistry.h); they open and reveal files with the
// platform's psOpenFile, psShowOpenWithMenu and psShowInFolder (app/OpenWith.h; a registered
// App::fileOpener() takes their place) and ask for file names with App::saveFileName.
//
// User-interface thread only.

#include "core/ITextLink.h"

class AudioData;
class DocumentData;
class PhotoData;
class VideoData;

namespace Xmpp {
class Peer;
}

class PhotoLink : public ITextLink {
public:
    // The photo of a message (no peer), or a peer's own photo for the profile pages.
    explicit PhotoLink(PhotoData *photo, Xmpp::Peer *peer = nullptr) : _photo(photo), _peer(peer) {}

    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    PhotoData *photo() const { return _photo; }
    Xmpp::Peer *peer() const { return _peer; }

private:
    PhotoData *_photo;
    Xmpp::Peer *_peer;
};

class VideoLink : public ITextLink {
public:
    explicit VideoLink(VideoData *video) : _video(video) {}
    const QLatin1String &type() const override;
    VideoData *video() const { return _video; }

private:
    VideoData *_video;
};

// Opens the downloaded copy and marks the video read; without one, downloads it to a chosen
// file and opens it then (only while it can be downloaded).
class VideoOpenLink : public VideoLink {
public:
    using VideoLink::VideoLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class VideoSaveLink : public VideoLink {
public:
    using VideoLink::VideoLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    // A downloaded copy is offered to open with an application (unless savingAs); otherwise
    // the user picks a file and the video downloads into it.
    static void doSave(VideoData *video, bool savingAs);
};

class VideoCancelLink : public VideoLink {
public:
    using VideoLink::VideoLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class AudioLink : public ITextLink {
public:
    explicit AudioLink(AudioData *audio) : _audio(audio) {}
    const QLatin1String &type() const override;
    AudioData *audio() const { return _audio; }

private:
    AudioData *_audio;
};

// Plays the clip (the playing one pauses or resumes); without a copy, downloads it to a
// chosen file and plays it then.
class AudioOpenLink : public AudioLink {
public:
    using AudioLink::AudioLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class AudioSaveLink : public AudioLink {
public:
    using AudioLink::AudioLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    static void doSave(AudioData *audio, bool savingAs);
};

class AudioCancelLink : public AudioLink {
public:
    using AudioLink::AudioLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class DocumentLink : public ITextLink {
public:
    explicit DocumentLink(DocumentData *document) : _document(document) {}
    const QLatin1String &type() const override;
    DocumentData *document() const { return _document; }

private:
    DocumentData *_document;
};

class DocumentOpenLink : public DocumentLink {
public:
    using DocumentLink::DocumentLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    // A song plays in the built-in player (when there is one); an animated image clicked in
    // a chat plays inline; any other copy opens in its default application; without a copy
    // the document downloads to a chosen file and opens then.
    static void doOpen(DocumentData *document);
};

class DocumentSaveLink : public DocumentLink {
public:
    using DocumentLink::DocumentLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;

    static void doSave(DocumentData *document, bool savingAs);
};

class DocumentCancelLink : public DocumentLink {
public:
    using DocumentLink::DocumentLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class DocumentOpenInFolderLink : public DocumentLink {
public:
    using DocumentLink::DocumentLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class DocumentSaveAsLink : public DocumentLink {
public:
    using DocumentLink::DocumentLink;
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};
