#include "core/ITextLink.h"

#include <QtTest>

namespace {

// The least a kind must give: its click and its type name. Counts clicks and deletions.
class CountingLink : public ITextLink {
public:
    explicit CountingLink(int *deleted) : _deleted(deleted) {}
    ~CountingLink() override { ++*_deleted; }

    void onClick(Qt::MouseButton button) const override { clicked.push_back(button); }
    const QLatin1String &type() const override {
        static const QLatin1String name("CountingLink");
        return name;
    }

    mutable QList<Qt::MouseButton> clicked;

private:
    int *_deleted;
};

} // namespace

class TextLinkTest : public QObject {
    Q_OBJECT

private slots:
    // A kind that overrides nothing else answers the defaults; the two empty strings are
    // shared, one object each for every link.
    void defaults() {
        int deleted = 0;
        CountingLink first(&deleted), second(&deleted);
        const ITextLink &link = first;
        QVERIFY(link.text().isEmpty());
        QVERIFY(link.readable().isEmpty());
        QVERIFY(link.fullDisplayed());
        QVERIFY(link.encoded().isEmpty());
        QCOMPARE(link.type(), QLatin1String("CountingLink"));
        QCOMPARE(&first.text(), &second.text());
        QCOMPARE(&first.readable(), &second.readable());
        link.onClick(Qt::MiddleButton);
        QCOMPARE(first.clicked, QList<Qt::MouseButton>{Qt::MiddleButton});
    }

    // Held by shared pointers only: equal when they hold the same object, deleted once by
    // the last holder through the interface.
    void sharedOwnership() {
        int deleted = 0;
        {
            TextLinkPtr held(new CountingLink(&deleted));
            TextLinkPtr copy = held;
            TextLinkPtr other(new CountingLink(&deleted));
            QVERIFY(copy == held);
            QVERIFY(other != held);
            held.reset();
            QCOMPARE(deleted, 0);
        }
        QCOMPARE(deleted, 2);
    }
};

QTEST_GUILESS_MAIN(TextLinkTest)
#include "tst_textlink.moc"
