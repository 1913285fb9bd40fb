#pragma once

// An object stored property by property: every Qt property of the subclass from index 2 on
// lives under its own key in one of the account's databases, so one property can change
// without rewriting the object.
//
// Property numbering (of the subclass's meta-object): 0 is objectName (never stored); 1 is
// the identifier (never stored, part of every key); 2 and up are stored, in declaration
// order. Property 2 doubles as the presence marker: the object counts as stored when its
// key exists. The key of a property is the key pattern with %1 = identifier and %2 =
// property name ("message:%1:%2" -> "message:m1:timestamp"), filled in one pass: an
// identifier that itself holds "%1" or "%2" (names come from the server) stays as it is.
//
// A subclass binds read/write/remove to its database (storage/localdb.h, without the read
// cache) and writes each stored property through in its setter while autoSave() is on:
//
//     void setTimestamp(const QString &t) {
//         _timestamp = t;
//         writeProperty("timestamp", t);
//     }
//
// Code that builds an object only to show it turns auto-save off; whoever stores it later
// turns it on and calls save().

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

namespace Xmpp {

class PersistentObject : public QObject {
    Q_OBJECT

public:
    explicit PersistentObject(const QString &keyPattern);

    // Fills the stored properties from the database; auto-save is off meanwhile and then
    // restored, so nothing is written back. False (properties read so far stay set) when the
    // pattern or the identifier is empty, when property 2 is not stored, or when the program
    // started quitting in the middle. A property whose key is absent keeps its current
    // (constructor's) value. Each value is set by the property's declared type; a value that
    // does not convert to it leaves the property as it was.
    [[nodiscard]] bool load();
    // Writes every stored property (an enumeration as its number). False when the pattern or
    // the identifier is empty.
    bool save();
    // Removes every stored property key; the object stays as it is in memory. False when
    // the pattern or the identifier is empty.
    bool destroy();

    bool autoSave() const { return _autoSave.load(std::memory_order_relaxed); }
    void setAutoSave(bool on) { _autoSave.store(on, std::memory_order_relaxed); }
    // Whether load() is setting the properties: a setter then takes a value the store holds.
    bool loading() const { return _loading; }

    QString keyPattern() const { return _keyPattern; }
    // The identifier: property 1 as text (empty when the class declares none).
    QString identifier() const;
    // The key of one property of this object; empty when the pattern or identifier is.
    QString propertyKey(const char *propertyName) const;

    // Asked before every property a load reads: true stops the load. The session layer
    // points it at its quitting flag; null (the start) never stops. Returns the probe it
    // replaces. Safe to call from any thread.
    using StopProbe = bool();
    static StopProbe *setLoadStopProbe(StopProbe *probe);

protected:
    // Called by a load() that succeeded, on the loading thread, once every stored property is
    // read and auto-save and loading() are as before: what a subclass leaves until the whole
    // object is there.
    virtual void afterLoad() {}
    virtual QVariant read(const QString &key) = 0;
    virtual bool write(const QString &key, const QVariant &value) = 0;
    virtual bool remove(const QString &key) = 0;
    // The values of the keys `prefix` + name for the names, as read() gives each, keyed by the
    // whole key with absent ones left out, in one pass where the database allows it. False
    // (the default) when this store reads key by key only.
    virtual bool readUnder(const QString &prefix, const QStringList &names,
                           QHash<QString, QVariant> &values);

    // For setters: writes the value (an enumeration as its number) under the property's key
    // while auto-save is on. Nothing is written (false) when auto-save is off or the object has
    // no pattern or identifier.
    bool writeProperty(const char *propertyName, const QVariant &value);

private:
    bool readStored();

    // Atomic: a setter on another thread (the pulled history moving a chat's newest message)
    // asks it while the window's thread merges a sync answer into the object, which sets it.
    std::atomic<bool> _autoSave{true};
    bool _loading = false;
    QString _keyPattern;
};

} // namespace Xmpp
