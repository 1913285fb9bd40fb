#pragma once

// The exception of the language-file loader, the one place of the program that throws:
// the entry reader throws it and the loader's constructor turns it into an error text, so
// it never leaves the loader. Other subsystems may derive their own exception types from it.

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception {
public:
    // Writes "Exception: <message>" to the debug log at level W.
    Exception(const QString &message, bool isFatal = true);
    ~Exception() override;

    const char *what() const noexcept override;
    bool fatal() const { return _fatal; }

private:
    bool _fatal;
    QByteArray _message;
};
