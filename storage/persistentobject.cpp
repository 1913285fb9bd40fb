#include "storage/persistentobject.h"

#include <QMetaProperty>

#include <atomic>

namespace Xmpp {
namespace {

constexpr int kIdentifierIndex = 1;
constexpr int kFirstStoredIndex = 2;

std::atomic<PersistentObject::StopProbe *> gStopProbe{nullptr};

bool stopRequested() {
    PersistentObject::StopProbe *probe = gStopProbe.load(std::memory_order_acquire);
    return probe && probe();
}

// Restores the auto-save and loading flags however load() leaves.
class AutoSaveOff {
public:
    AutoSaveOff(PersistentObject *object, bool &loading)
        : _object(object), _was(object->autoSave()), _loading(loading), _wasLoading(loading) {
        object->setAutoSave(false);
        loading = true;
    }
    ~AutoSaveOff() {
        _object->setAutoSave(_was);
        _loading = _wasLoading;
    }

private:
    PersistentObject *_object;
    bool _was;
    bool &_loading;
    bool _wasLoading;
};

// The stored value in the property's declared type. Qt converts more to a text list than
// lists (any text, any number) and more to a map than maps, so the declared type decides,
// not what the value happens to convert to.
bool toDeclaredType(const QMetaProperty &property, QVariant &value) {
    const int type = property.userType();
    if (type == QMetaType::QVariant || value.userType() == type) return true;
    if (property.isEnumType()) return value.convert(QMetaType::Int);
    return value.canConvert(type) && value.convert(type);
}

// An enumeration is stored as its number: the data stream cannot write an enumeration's own
// type (it would store a value that never reads back), and the databases hold core types only.
QVariant storable(const QVariant &value) {
    if (QMetaType::typeFlags(value.userType()) & QMetaType::IsEnumeration)
        return QVariant(value.toInt());
    return value;
}

} // namespace

PersistentObject::PersistentObject(const QString &keyPattern) : _keyPattern(keyPattern) {}

QString PersistentObject::identifier() const {
    const QMetaObject *meta = metaObject();
    if (meta->propertyCount() <= kIdentifierIndex) return QString();
    return meta->property(kIdentifierIndex).read(this).toString();
}

QString PersistentObject::propertyKey(const char *propertyName) const {
    const QString id = identifier();
    if (_keyPattern.isEmpty() || id.isEmpty()) return QString();
    return _keyPattern.arg(id, QLatin1String(propertyName));
}

bool PersistentObject::writeProperty(const char *propertyName, const QVariant &value) {
    if (!autoSave()) return false;
    const QString key = propertyKey(propertyName);
    return !key.isEmpty() && write(key, storable(value));
}

bool PersistentObject::load() {
    if (!readStored()) return false;
    afterLoad();
    return true;
}

bool PersistentObject::readStored() {
    if (_keyPattern.isEmpty()) return false;
    AutoSaveOff off(this, _loading);
    const QString id = identifier();
    if (id.isEmpty()) return false;
    const QMetaObject *meta = metaObject();
    // Where every key is a common prefix followed by the property's name, the store reads
    // them all in one pass instead of one lookup each.
    // Made once per class and thread: thousands of users are looked for in a row.
    thread_local const QMetaObject *namesOf = nullptr;
    thread_local QStringList storedNames;
    if (namesOf != meta) {
        storedNames.clear();
        for (int i = kFirstStoredIndex; i < meta->propertyCount(); ++i)
            storedNames.append(QLatin1String(meta->property(i).name()));
        namesOf = meta;
    }
    const QStringList names = storedNames;
    const QString prefix = _keyPattern.arg(id, QString());
    QHash<QString, QVariant> values;
    const bool together = !names.isEmpty() &&
                          _keyPattern.arg(id, names.first()) == prefix + names.first() &&
                          readUnder(prefix, names, values);
    for (int i = kFirstStoredIndex; i < meta->propertyCount(); ++i) {
        if (stopRequested()) return false;
        const QMetaProperty property = meta->property(i);
        const QString key = _keyPattern.arg(id, QLatin1String(property.name()));
        QVariant value = together ? values.value(key) : read(key);
        if (i == kFirstStoredIndex && value.isNull()) return false;
        // An absent key leaves the constructor's default in place.
        if (!value.isValid()) continue;
        if (toDeclaredType(property, value)) property.write(this, value);
    }
    return true;
}

bool PersistentObject::save() {
    const QString id = identifier();
    if (_keyPattern.isEmpty() || id.isEmpty()) return false;
    const QMetaObject *meta = metaObject();
    for (int i = kFirstStoredIndex; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        write(_keyPattern.arg(id, QLatin1String(property.name())), storable(property.read(this)));
    }
    return true;
}

bool PersistentObject::destroy() {
    const QString id = identifier();
    if (_keyPattern.isEmpty() || id.isEmpty()) return false;
    const QMetaObject *meta = metaObject();
    for (int i = kFirstStoredIndex; i < meta->propertyCount(); ++i)
        remove(_keyPattern.arg(id, QLatin1String(meta->property(i).name())));
    return true;
}

bool PersistentObject::readUnder(const QString &, const QStringList &, QHash<QString, QVariant> &) {
    return false;
}

PersistentObject::StopProbe *PersistentObject::setLoadStopProbe(StopProbe *probe) {
    return gStopProbe.exchange(probe, std::memory_order_acq_rel);
}

} // namespace Xmpp
