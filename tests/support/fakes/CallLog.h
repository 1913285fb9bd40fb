#pragma once

// One list that recording fakes write their calls into, in the order the calls came, so that
// a test can check an order across several fakes. The test declares it before the fakes, so
// that it outlives them and the widgets they make.

#include <QRegularExpression>
#include <QStringList>

namespace TestSupport {

class CallLog {
public:
    void add(const QString &call) { _calls.push_back(call); }
    const QStringList &calls() const { return _calls; }
    // The calls that start with `prefix`, in order.
    QStringList calls(const QString &prefix) const { return _calls.filter(QRegExpPrefix(prefix)); }
    int count(const QString &call) const { return _calls.count(call); }
    void clear() { _calls.clear(); }

private:
    static QRegularExpression QRegExpPrefix(const QString &prefix) {
        return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix));
    }

    QStringList _calls;
};

} // namespace TestSupport
