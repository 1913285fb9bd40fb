#include "JxElement.h"

#include "JxUtils.h"

#include <QAtomicInt>
#include <QDomDocument>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QVector>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <atomic>
#include <utility>
#include <vector>

namespace {
QByteArray serialise(const QDomElement &root);
} // namespace

class JxElementPrivate;

// The DOM element a conversion started from. Its tree is converted the first time a handle
// of the conversion's root looks at it (a received stanza's extensions are mostly read
// straight from the DOM and dropped unseen), and written out the first time its XML form is
// asked for (rarely: writing out an element costs more than converting it). It keeps the
// element's document: the DOM frees a node only once all handles to it and to its document
// are gone, and this one may be the last, on another thread than the one the document was
// read on. The element's tree must not change once handed over, as with any received stanza.
class JxElementSource {
public:
    explicit JxElementSource(const QDomElement &element)
        : m_document(element.ownerDocument()), m_element(element) {}

    // Fills the conversion's root from the DOM tree, once.
    void convert(JxElementPrivate *root);

    QByteArray bytes() {
        QMutexLocker lock(&m_mutex);
        if (!m_element.isNull()) {
            m_bytes = serialise(m_element);
            m_element = QDomElement();
            m_document = QDomDocument();
        }
        return m_bytes;
    }

private:
    QMutex m_mutex;
    QDomDocument m_document;
    QDomElement m_element;
    QByteArray m_bytes;
};

class JxElementPrivate {
public:
    QAtomicInt counter{1};
    JxElementPrivate *parent = nullptr; // non-owning; cleared when the parent dies
    QMap<QString, QString> attributes;
    QList<JxElementPrivate *> children; // each holds one count of its child
    QString name;
    QString value;
    // The DOM element the conversion started from (shared by all nodes of that
    // conversion) and the element-child indices that lead from it to this node.
    QSharedPointer<JxElementSource> source;
    QVector<int> sourcePath;
    // Set on the root of a conversion until its tree is filled from the source.
    std::atomic<bool> unconverted{false};
};

namespace {

// Drops one count of a node. Freed nodes release their children the same way; the
// walk uses a work list instead of recursion so a very deep tree cannot exhaust the stack.
void release(JxElementPrivate *node) {
    if (!node || node->counter.deref()) return;
    std::vector<JxElementPrivate *> dying{node};
    while (!dying.empty()) {
        JxElementPrivate *n = dying.back();
        dying.pop_back();
        for (JxElementPrivate *child : qAsConst(n->children)) {
            // A child kept alive by a handle must never reach its freed parent.
            if (child->parent == n) child->parent = nullptr;
            if (!child->counter.deref()) dying.push_back(child);
        }
        delete n;
    }
}

// The DOM element written out with the stream writer (several times faster than the
// DOM's own save). Namespaces are declared where they change, so the bytes read back
// with namespace processing give the same names, namespaces, attributes and content.
QByteArray serialise(const QDomElement &root) {
    static const QString xmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
    // Written as text and encoded once: a writer on bytes sets up a codec and encodes every
    // piece it writes, which costs more than the writing.
    QString text;
    QXmlStreamWriter writer(&text);
    std::vector<QDomNode> stack{root};
    auto startElement = [&](const QDomElement &e) {
        writer.writeStartElement(e.tagName());
        const QString ns = e.namespaceURI();
        const QString parentNs = e == root ? QString() : e.parentNode().namespaceURI();
        if (ns != parentNs && !(ns.isEmpty() && e == root))
            writer.writeAttribute(QStringLiteral("xmlns"), ns);
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            if (a.isNull() || a.name().isEmpty()) continue;
            const QString attrNs = a.namespaceURI();
            if (attrNs.isEmpty()) {
                writer.writeAttribute(a.name(), a.value());
            } else if (attrNs == xmlNamespace) {
                writer.writeAttribute(QStringLiteral("xml:") + a.name(), a.value());
            } else {
                writer.writeAttribute(attrNs, a.name(), a.value());
            }
        }
    };
    // Depth first: each element is pushed, opened, its children pushed in reverse, and
    // a marker (a null node) closes it once they are done.
    while (!stack.empty()) {
        const QDomNode node = stack.back();
        stack.pop_back();
        if (node.isNull()) {
            writer.writeEndElement();
            continue;
        }
        if (node.isElement()) {
            startElement(node.toElement());
            stack.push_back(QDomNode());
            std::vector<QDomNode> children;
            for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
                children.push_back(c);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        } else if (node.isCDATASection()) {
            writer.writeCDATA(node.toCDATASection().data());
        } else if (node.isText()) {
            writer.writeCharacters(node.toText().data());
        } else if (node.isComment()) {
            writer.writeComment(node.toComment().data());
        }
    }
    return text.toUtf8();
}

void fillFromDom(JxElementPrivate *node, const QDomElement &element,
                 std::vector<std::pair<JxElementPrivate *, QDomElement>> &pending) {
    node->name = element.tagName();
    const QString ns = element.namespaceURI();
    if (!ns.isEmpty() && ns != element.parentNode().namespaceURI()) {
        node->attributes.insert(QStringLiteral("xmlns"), ns);
    }
    const QDomNamedNodeMap attrs = element.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr attr = attrs.item(i).toAttr();
        // A lenient parse can hand over an attribute without a local name ("p:=''"):
        // it could not be written back as XML, so it is not kept.
        if (!attr.isNull() && !attr.name().isEmpty())
            node->attributes.insert(attr.name(), attr.value());
    }
    int elementIndex = 0;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            auto *child = new JxElementPrivate;
            child->parent = node;
            // The source is serialised at most once, for the whole conversion: a child
            // finds its own form inside it by its path, so deep trees cost no repeated copies.
            child->source = node->source;
            child->sourcePath = node->sourcePath;
            child->sourcePath.append(elementIndex++);
            node->children.append(child);
            pending.emplace_back(child, n.toElement());
        } else if (n.isText()) { // CDATA sections are text nodes too
            node->value += n.toText().data();
        }
    }
}

// Whether a name can be written as an element or attribute name. The DOM parser lets a
// prefixed name through whose local part is no name at all ("xml:-a" gives "-a");
// written out, it would break the document, so such names are left out.
bool isWritableName(const QString &name) {
    if (name.isEmpty()) return false;
    // A qualified name at most: one colon between a prefix and a local name. A lenient parse
    // hands over local names such as "::a" (of "p:::a"), which read back as another name each
    // time they are written, one colon fewer each round.
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0 &&
        (colon == 0 || colon == name.size() - 1 || name.indexOf(QLatin1Char(':'), colon + 1) >= 0))
        return false;
    const auto startChar = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_') ||
               c == QLatin1Char(':') ||
               (c.unicode() >= 0xC0 && c.unicode() != 0xD7 && c.unicode() != 0xF7);
    };
    if (!startChar(name.at(0))) return false;
    for (int i = 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!startChar(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            c != QLatin1Char('-') && c != QLatin1Char('.') && c.unicode() != 0xB7) {
            return false;
        }
    }
    return true;
}

} // namespace

void JxElementSource::convert(JxElementPrivate *root) {
    QMutexLocker lock(&m_mutex);
    if (!root->unconverted.load(std::memory_order_acquire)) return;
    std::vector<std::pair<JxElementPrivate *, QDomElement>> pending;
    fillFromDom(root, m_element, pending);
    while (!pending.empty()) {
        auto next = std::move(pending.back());
        pending.pop_back();
        fillFromDom(next.first, next.second, pending);
    }
    root->unconverted.store(false, std::memory_order_release);
}

namespace {

// The node with its tree converted, for any look at it or change to it.
JxElementPrivate *convertedNode(JxElementPrivate *node) {
    if (node->unconverted.load(std::memory_order_acquire)) node->source->convert(node);
    return node;
}

} // namespace

JxElement::JxElement() : d(new JxElementPrivate) {}

JxElement::JxElement(JxElementPrivate *dd) : d(dd) {}

JxElement::JxElement(const JxElement &other) : d(other.d) { d->counter.ref(); }

JxElement::JxElement(const QDomElement &element) : d(new JxElementPrivate) {
    if (element.isNull()) return;
    d->source = QSharedPointer<JxElementSource>::create(element);
    d->unconverted.store(true, std::memory_order_release);
}

JxElement::~JxElement() { release(d); }

JxElement &JxElement::operator=(const JxElement &other) {
    if (d != other.d) {
        other.d->counter.ref();
        release(d);
        d = other.d;
    }
    return *this;
}

QString JxElement::tagName() const { return convertedNode(d)->name; }
void JxElement::setTagName(const QString &name) { convertedNode(d)->name = name; }
QString JxElement::value() const { return convertedNode(d)->value; }
void JxElement::setValue(const QString &value) { convertedNode(d)->value = value; }

QStringList JxElement::attributeNames() const { return convertedNode(d)->attributes.keys(); }

QString JxElement::attribute(const QString &name) const {
    return convertedNode(d)->attributes.value(name);
}

void JxElement::setAttribute(const QString &name, const QString &value) {
    convertedNode(d)->attributes.insert(name, value);
}

void JxElement::appendChild(const JxElement &child) {
    convertedNode(d);
    JxElementPrivate *c = convertedNode(child.d);
    if (c->parent == d) return;
    // A cycle needs the child to be this node or one of its ancestors; a childless
    // element can only be the former, which keeps the common append O(1).
    for (JxElementPrivate *p = d; p; p = c->children.isEmpty() ? nullptr : p->parent) {
        if (p == c) {
            qWarning("[Jx] JxElement::appendChild(): refusing to append an element below itself");
            return;
        }
    }
    if (c->parent) {
        c->parent->children.removeAll(c); // the old parent's count moves with the child
    } else {
        c->counter.ref();
    }
    c->parent = d;
    d->children.append(c);
}

void JxElement::removeChild(const JxElement &child) {
    JxElementPrivate *c = child.d;
    // An unconverted element is nobody's child.
    if (c->parent != convertedNode(d)) return;
    d->children.removeAll(c);
    c->parent = nullptr;
    c->counter.deref(); // the caller's handle still holds one
}

JxElement JxElement::firstChildElement(const QString &name) const {
    for (JxElementPrivate *c : qAsConst(convertedNode(d)->children)) {
        if (name.isEmpty() || c->name == name) {
            c->counter.ref();
            return JxElement(c);
        }
    }
    return JxElement();
}

JxElement JxElement::nextSiblingElement(const QString &name) const {
    if (!convertedNode(d)->parent) return JxElement();
    const QList<JxElementPrivate *> &siblings = d->parent->children;
    const int at = siblings.indexOf(d);
    if (at < 0) return JxElement();
    for (int i = at + 1; i < siblings.size(); ++i) {
        JxElementPrivate *s = siblings.at(i);
        if (name.isEmpty() || s->name == name) {
            s->counter.ref();
            return JxElement(s);
        }
    }
    return JxElement();
}

bool JxElement::isNull() const { return convertedNode(d)->name.isEmpty(); }

QDomElement JxElement::sourceDomElement() const {
    // Converted first: writing the source out lets its DOM tree go.
    if (!convertedNode(d)->source) return QDomElement();
    QDomDocument doc;
    QDomElement element;
    if (doc.setContent(d->source->bytes(), true)) {
        element = doc.documentElement();
        for (int index : qAsConst(d->sourcePath)) {
            QDomElement child = element.firstChildElement();
            for (int i = 0; i < index && !child.isNull(); ++i) child = child.nextSiblingElement();
            element = child;
        }
    }
    if (element.isNull()) {
        qWarning("[Jx] JxElement::sourceDomElement(): cannot parse source element");
    }
    return element;
}

void JxElement::toXml(QXmlStreamWriter *writer) const {
    // Depth-first with an explicit stack: (node, index of the next child to write).
    std::vector<std::pair<const JxElementPrivate *, int>> stack;
    auto open = [&](const JxElementPrivate *n) {
        if (!isWritableName(n->name)) return false;
        writer->writeStartElement(n->name);
        const auto xmlns = n->attributes.constFind(QStringLiteral("xmlns"));
        if (xmlns != n->attributes.constEnd())
            writer->writeAttribute(QStringLiteral("xmlns"), xmlns.value());
        for (auto it = n->attributes.constBegin(); it != n->attributes.constEnd(); ++it) {
            if (it.key() != QLatin1String("xmlns") && isWritableName(it.key())) {
                helperToXmlAddAttribute(writer, it.key(), it.value());
            }
        }
        if (!n->value.isEmpty()) writer->writeCharacters(n->value);
        stack.emplace_back(n, 0);
        return true;
    };
    if (!open(convertedNode(d))) return;
    while (!stack.empty()) {
        auto &top = stack.back();
        if (top.second < top.first->children.size()) {
            const JxElementPrivate *child = top.first->children.at(top.second++);
            open(child);
        } else {
            writer->writeEndElement();
            stack.pop_back();
        }
    }
}
