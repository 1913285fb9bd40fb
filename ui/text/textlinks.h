#pragma once

// The link kinds a rich text creates, what each answers and what a click on each does, the
// process-wide hovered and pressed links, and the services a click reaches in the layers
// above (registered by them at start).

#include "core/ITextLink.h"

#include <QUrl>

#include <functional>

// What a link click needs of the main window, the peer and message registries, the browser
// helper and the platform. Without registered targets, internal links, mentions, hashtags
// and bot commands do nothing.
class TextClickTargets {
public:
    virtual ~TextClickTargets() = default;

    // An internal "nv://" link, handed to the main window content.
    virtual void openLocalUrl(const QString &url) = 0;
    virtual void openPeerByName(const QString &name, bool showProfile,
                                const QString &startToken) = 0;
    virtual void sendBotCommand(const QString &command, const QString &botName) = 0;
    // The peer of the conversation of the message item the mouse last touched, or empty
    // when there is no chat screen, no such item or no such message.
    virtual QString mousedItemPeer() const = 0;
    virtual void showTopicHistory(const QString &peer, const QString &topic) = 0;
    // Whether the URL names a file to download rather than a page.
    virtual bool isDownloadable(const QString &url) const = 0;
    virtual bool browserHelperInstalled() const = 0;
    virtual void showInBrowserHelper(const QString &url) = 0;
    // Asks the user before opening the target of a link with a text of its own.
    virtual void confirmLink(const QString &url) = 0;
    // Offers the system's chooser of an application for a URL the system did not open.
    virtual void openWith(const QString &url) = 0;
};

const TextClickTargets *textClickTargets();
// The caller keeps ownership and unregisters (null) before destroying them.
void setTextClickTargets(TextClickTargets *targets);

// Hands a URL to the system's handler when its scheme is http, https, ftp or mailto; any
// other scheme is refused (false, logged) so a link in a message never starts a program.
bool openExternalUrl(const QUrl &url);
// The same, for an opening the person waits to see: `done` is told, on this thread's event
// loop, whether it opened. Where the desktop's opener (xdg-open) takes it, its exit counts: on
// a desktop with no browser set up it fails after the system already said yes. A refused
// scheme, or no way to hand it over, reports false.
void openExternalUrlReported(const QUrl &url, std::function<void(bool opened)> done);

// The public link host whose short links open inside the program, and the base addresses of
// the microblogging and photo-sharing sites that mentions and hashtags may link to.
const QString &textPublicLinkHost();
void setTextPublicLinkHost(const QString &host);
const QString &textMicroblogBase();
const QString &textPhotoSiteBase();

// The text as UTF-8, every byte but ASCII letters, digits and "-._~" percent-escaped.
QString myUrlEncode(const QString &text);

void setTextlnkOver(const TextLinkPtr &link);
const TextLinkPtr &textlnkOver();
void textlnkDown(const TextLinkPtr &link);
const TextLinkPtr &textlnkDown();

class TextLink : public ITextLink {
public:
    TextLink(const QString &url, bool fullDisplayed = true);

    void onClick(Qt::MouseButton button) const override;
    const QString &text() const override { return _url; }
    const QString &readable() const override { return _readable; }
    bool fullDisplayed() const override { return _fullDisplayed; }
    QString encoded() const override;
    const QLatin1String &type() const override;

private:
    QString _url, _readable;
    bool _fullDisplayed;
};

// A link whose shown text differs from its target: a click asks first.
class CustomTextLink : public TextLink {
public:
    CustomTextLink(const QString &url) : TextLink(url, false) {}
    void onClick(Qt::MouseButton button) const override;
};

// A link whose target is the text it shows: an address, a mention, a hashtag, a command.
class StringTextLink : public ITextLink {
public:
    const QString &text() const override { return _value; }
    const QString &readable() const override { return _value; }
    QString encoded() const override { return _value; }

protected:
    explicit StringTextLink(const QString &value) : _value(value) {}

    QString _value;
};

class EmailLink : public StringTextLink {
public:
    EmailLink(const QString &email) : StringTextLink(email) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class MentionLink : public StringTextLink {
public:
    MentionLink(const QString &mention) : StringTextLink(mention) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class HashtagLink : public StringTextLink {
public:
    HashtagLink(const QString &tag) : StringTextLink(tag) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};

class BotCommandLink : public StringTextLink {
public:
    BotCommandLink(const QString &cmd) : StringTextLink(cmd) {}
    void onClick(Qt::MouseButton button) const override;
    const QLatin1String &type() const override;
};
