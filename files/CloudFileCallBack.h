#pragma once

// How an object receives the result of a cloud task through one of its member functions.
// The handler holds its owner weakly: a result that arrives after the owner is gone is
// dropped.

#include "files/CloudFileTypes.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class CloudFileCallBack;

class FileOwnedResultHandler : public FileAbstractResultHandler {
public:
    explicit FileOwnedResultHandler(QObject *owner) : _owner(owner) {}

protected:
    QObject *owner() const { return _owner.data(); }

private:
    QPointer<QObject> _owner;
};

template <typename T>
class FileResultHandlerOwnedReq : public FileOwnedResultHandler {
public:
    typedef void (T::*Method)(CloudFileResult, QString, CloudFileKey, QString);

    FileResultHandlerOwnedReq(T *owner, Method method)
        : FileOwnedResultHandler(owner), _method(method) {}

    void operator()(CloudFileResult result, QString path, CloudFileKey key,
                    QString text) const override {
        if (QObject *alive = owner()) (static_cast<T *>(alive)->*_method)(result, path, key, text);
    }

private:
    Method _method;
};

// Inherited after QObject (or a widget base) by every class that receives cloud results.
class CloudFileCallBack {
public:
    template <typename T>
    QSharedPointer<FileAbstractResultHandler>
    fileResultCallback(void (T::*method)(CloudFileResult, QString, CloudFileKey, QString)) {
        static_assert(std::is_base_of<QObject, T>::value, "the owner must be a QObject");
        static_assert(std::is_base_of<CloudFileCallBack, T>::value,
                      "the owner must inherit CloudFileCallBack");
        return QSharedPointer<FileAbstractResultHandler>(
            new FileResultHandlerOwnedReq<T>(static_cast<T *>(this), method));
    }

protected:
    ~CloudFileCallBack() = default;
};
