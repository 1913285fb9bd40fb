/*
 * Registers itself as the provider of the content's feature boxes for as long as it lives, and
 * keeps the one registered before. Requests it can meet build a new widget, which the caller
 * receives; the others are handed to the earlier provider, or answered with null if there was
 * none. Callers therefore have to expect null from several of these methods.
 */
#include "program/ContentFeatureWindows.h"

#include "boxes/ChannelTopArticleBox.h"
#include "boxes/ContactsBox.h"
#include "boxes/JoinGroupBox.h"
#include "boxes/PeerSelectBox.h"
#include "boxes/PhotoCropBox.h"
#include "boxes/PropertySetBox.h"
#include "boxes/QRCodeBox.h"
#include "boxes/SimpleListBox.h"
#include "boxes/WorkspaceBox.h"
#include "session/peer/Group.h"

// The registration call returns the provider it replaces, which is the one to forward to and to
// put back at the end.
ContentFeatureWindows::ContentFeatureWindows() : _features(setMainFeatureBoxes(this)) {}

// Restores the earlier provider only while this one is still registered; otherwise a provider
// registered later would be pushed out. The earlier one has to outlive this object, as it is still
// called and restored through a plain pointer.
ContentFeatureWindows::~ContentFeatureWindows() {
    if (mainFeatureBoxes() == this) setMainFeatureBoxes(_features);
}

QWidget *ContentFeatureWindows::createTopArticles(int width) {
    return new ChannelTopArticleBox(width);
}

QWidget *ContentFeatureWindows::createWorkspace(const QString &title) {
    return new WorkspaceBox(title);
}

LayeredWidget *ContentFeatureWindows::createConferenceChooser(const QString &name, int kind,
                                                              Xmpp::Peer *group) {
    // Only a group's call picks among its members here.
    if (!group || !group->isGroup()) return nullptr;
    // The cast to Group rests on the isGroup() test above and has no check of its own.
    return new ContactsBox(name, QString(), QImage(), CreatingGroupType(kind),
                           static_cast<Xmpp::Group *>(group));
}

LayeredWidget *ContentFeatureWindows::createSubscribeUserBox(Xmpp::Peer *user) {
    return _features ? _features->createSubscribeUserBox(user) : nullptr;
}

// Without a group there is no box, whatever the names are; an empty list of names is passed on as
// it is.
LayeredWidget *ContentFeatureWindows::createSimpleListBox(const QStringList &names, int peerType,
                                                          Xmpp::Peer *group, const QString &title) {
    return group ? new SimpleListBox(names, peerType, group, title) : nullptr;
}

LayeredWidget *
ContentFeatureWindows::createApplicationInformBox(std::function<void(Xmpp::Peer *)> openProfile) {
    return _features ? _features->createApplicationInformBox(std::move(openProfile)) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createSetUserAliasBox(const QString &user,
                                                            const QString &alias) {
    return _features ? _features->createSetUserAliasBox(user, alias) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createPropertySetBox(const QString &title,
                                                           const QString &placeholder,
                                                           const QString &value,
                                                           PropertyCheck check) {
    // The box closes when its submit says true; a refused text keeps it, with the check's
    // error under the field.
    return new PropertySetBox(title, placeholder, value,
                              [check](QString text, PropertySetBox *box) {
                                  QString error;
                                  // The callback holds its own copy of `check`, since it runs
                                  // after this method has returned. With no check, or one that
                                  // refuses without an error text, the box stays open and shows no
                                  // new message.
                                  if (check && check(text, &error)) return true;
                                  if (!error.isEmpty()) box->showError(error);
                                  return false;
                              });
}

LayeredWidget *ContentFeatureWindows::createJoinGroupBox(Xmpp::Peer *group) {
    return group ? new JoinGroupBox(group) : nullptr;
}

LayeredWidget *ContentFeatureWindows::createInviteToGroupBox(const QString &group, int width) {
    return new InviteToGroupPeerSelectBox(group, width);
}

LayeredWidget *ContentFeatureWindows::createPhotoCropBox(const QImage &picture,
                                                         const QString &peerName) {
    return new PhotoCropBox(picture, peerName, true);
}

LayeredWidget *ContentFeatureWindows::createQRCodeBox(const QString &content, bool image) {
    return new QRCodeBox(nullptr, content, image);
}
