/*
 * Decodes an XML element of a trace record into a tree of nodes and checks its texts against the
 * types of the fields. Handles share reference-counted nodes; a group node maps a field to its
 * first occurrence, and later occurrences follow as a linked chain. For a group the order of calls
 * is setReadOnly(false), then build, which hangs in new nodes through child and stores their text
 * through assign; setReadOnly(true) afterwards turns child into a plain lookup. The count and the
 * log state are plain variables without locking, so a tree and its decoding belong to one thread.
 */
#include "PacketTracer/Readers/SDataInstance.h"

#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/SDataType.h"

#include <QDomElement>

#include <unordered_map>
#include <vector>

struct SDataInstance::Data
{
    // Starts at 1 for the handle that allocates the node, so those constructors do not raise it.
    int refCount = 1;
    // A new node starts read-only, so a group must be made writable before build can add
    // occurrences to it.
    bool readOnly = true;
    SDataField *field = nullptr;
    bool ownsField = false;
    QString value;
    // Keyed by field address and unordered; the order of definition comes from childNames.
    std::unordered_map<SDataField *, Data *> children; // first occurrences, one reference each
    Data *next = nullptr;                              // later occurrence, one reference
    bool skipped = false;
};

namespace {

quint8 s_dataInstanceLogging = 0;
// Shared by nested build calls: a group opened while logging is on adds four spaces.
QString s_dataInstanceIndent;

SDataInstanceLogConsumer *dataInstanceConsumer()
{
    return SDataInstanceLogConsumer::current();
}

void dataInstanceLogLine(const QString &text)
{
    if (s_dataInstanceLogging == 1) {
        if (SDataInstanceLogConsumer *c = dataInstanceConsumer())
            c->appendMessage(text);
    }
}

// Does not look at the logging flag, so the consumer learns of errors even while messages are
// suppressed.
void dataInstanceReportError()
{
    if (SDataInstanceLogConsumer *c = dataInstanceConsumer())
        c->setErrorsReported(true);
}

// The words of an element's direct text children joined by single spaces.
QString dataInstanceElementWords(const QDomElement &e)
{
    QString text;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText())
            text += n.nodeValue() + QLatin1Char(' ');
    }
    // Each piece was followed by a space, so the last one is cut here: "a" and "b" give "a b ",
    // then "a b".
    return text.trimmed();
}

} // namespace

bool SDataInstance::isLogging() { return s_dataInstanceLogging == 1; }
void SDataInstance::setLogging(bool on) { s_dataInstanceLogging = on ? 1 : 0; }
void SDataInstance::resetIndentation() { s_dataInstanceIndent.clear(); }

SDataInstance::SDataInstance()
    : d(new Data)
{
}

SDataInstance::SDataInstance(SDataField *field)
    : d(new Data)
{
    d->field = field;
}

// Makes a further handle to an existing node; the destructor lowers the count again.
SDataInstance::SDataInstance(Data *data)
    : d(data)
{
    ++d->refCount;
}

SDataInstance::SDataInstance(const SDataInstance &other)
    : d(other.d)
{
    ++d->refCount;
}

SDataInstance &SDataInstance::operator=(const SDataInstance &other)
{
    if (d != other.d) {
        // Raise before release: the other node may be kept alive only by the tree that this handle
        // is about to let go.
        ++other.d->refCount;
        release(d);
        d = other.d;
    }
    return *this;
}

SDataInstance::~SDataInstance()
{
    release(d);
}

// Drops one reference. A freed node gives up its reference to the next one, so the loop goes on
// until it meets a node that is still held. With a chain A, B, C and a handle on B, releasing A
// frees A, lowers B from 2 to 1 and leaves B and C alone.
void SDataInstance::release(Data *data)
{
    // Chains of occurrences can be long: free them in a loop, not by recursion.
    while (data && --data->refCount == 0) {
        Data *next = data->next;
        data->next = nullptr;
        // Recursion here goes as deep as the groups are nested, not as long as the chains are.
        for (auto &entry : data->children)
            release(entry.second);
        data->children.clear();
        if (data->ownsField)
            delete data->field;
        delete data;
        data = next;
    }
}

// Drops the later occurrences and the children, but keeps this node's field, value and flags.
// Nodes that other handles hold live on.
void SDataInstance::clear()
{
    Data *next = d->next;
    d->next = nullptr;
    release(next);
    for (auto &entry : d->children)
        release(entry.second);
    d->children.clear();
}

// A failed lookup yields a handle without a field. The accessors below then answer null or an
// empty string, so callers can read such a handle without testing it first.
bool SDataInstance::hasField() const { return d->field != nullptr; }
SDataField *SDataInstance::field() const { return d->field; }
SDataType *SDataInstance::type() const { return d->field ? d->field->type() : nullptr; }
QString SDataInstance::name() const { return d->field ? d->field->name() : QString(); }
QString SDataInstance::label() const { return d->field ? d->field->label() : QString(); }
QString SDataInstance::postLabel() const { return d->field ? d->field->postLabel() : QString(); }
QString SDataInstance::value() const { return d->value; }

QString SDataInstance::displayText() const
{
    SDataType *t = type();
    return t ? t->displayText(d->value) : QString();
}

bool SDataInstance::isSingleValue() const
{
    SDataType *t = type();
    return t && t->isSingleValue();
}

// Compares the type name rather than isA, so a Char type, which derives from the string type, does
// not count as a string here.
bool SDataInstance::isString() const
{
    SDataType *t = type();
    return t && t->typeName() == QLatin1String("String");
}

// The cast of a null type gives null, so a handle without a field or type is simply not repeated.
bool SDataInstance::isRepeated() const
{
    auto *group = dynamic_cast<SGroupType *>(type());
    return group && group->isRepeated();
}

SDataField *SDataInstance::fieldByName(const QString &name) const
{
    auto *group = dynamic_cast<SGroupType *>(type());
    return group ? group->fieldByName(name) : nullptr;
}

// A handle without a field also counts as skipped, so a lookup that found nothing reads like a
// field left out of the data.
bool SDataInstance::isSkipped() const { return d->skipped || !d->field; }
void SDataInstance::setSkipped(bool skipped) { d->skipped = skipped; }

// Names in order of definition, which build uses as the order in which it expects the data.
QStringList SDataInstance::childNames() const
{
    QStringList names;
    if (auto *group = dynamic_cast<SGroupType *>(type())) {
        for (int i = 0; i < group->fieldCount(); ++i)
            names.append(group->fieldAt(i)->name());
    }
    return names;
}

int SDataInstance::occurrenceCount(const QString &name) const
{
    // A single value has no children and counts itself, once, under its own name.
    if (isSingleValue())
        return this->name() == name ? 1 : 0;
    SDataField *f = fieldByName(name);
    if (!f)
        return 0;
    auto it = d->children.find(f);
    int count = 0;
    for (Data *o = it == d->children.end() ? nullptr : it->second; o; o = o->next)
        ++count;
    return count;
}

// Finds an occurrence without changing the tree. An unknown field, or one that has no occurrence,
// gives an empty handle.
SDataInstance SDataInstance::occurrence(const QString &path) const
{
    if (!d->field || isSingleValue())
        return SDataInstance();
    const int colon = path.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? path : path.left(colon);
    SDataField *f = fieldByName(name);
    if (!f)
        return SDataInstance();
    auto it = d->children.find(f);
    if (it == d->children.end())
        return SDataInstance();
    Data *first = it->second;
    // "x:2" splits into "x" and 2, which takes two steps along the chain. No suffix, a suffix that
    // is no number, or an index past the end all give the first occurrence, so use occurrenceCount
    // to learn whether an index exists.
    const int k = colon < 0 ? 0 : path.mid(colon + 1).toInt();
    Data *o = first;
    for (int i = 0; i < k && o; ++i)
        o = o->next;
    return SDataInstance(o ? o : first);
}

SDataInstance SDataInstance::lookup(const QString &path) const
{
    return occurrence(path);
}

// On a writable node each call adds an occurrence and ignores any ":k" suffix, so two calls for
// "x" leave two nodes. Keep the returned handle to fill the new node instead of calling again.
SDataInstance SDataInstance::child(const QString &path)
{
    if (d->readOnly)
        return occurrence(path);
    if (!d->field || isSingleValue())
        return SDataInstance();
    const int colon = path.indexOf(QLatin1Char(':'));
    SDataField *f = fieldByName(colon < 0 ? path : path.left(colon));
    if (!f)
        return SDataInstance();
    SDataInstance made(f);
    made.d->readOnly = false;
    auto it = d->children.find(f);
    if (it == d->children.end()) {
        // This reference belongs to the map; the one from construction belongs to the handle being
        // returned.
        ++made.d->refCount;
        d->children.emplace(f, made.d);
    } else {
        // The temporary handle lets the first occurrence append to its own chain, which is walked
        // to its end each time.
        SDataInstance(it->second).appendOccurrence(made);
    }
    return made;
}

void SDataInstance::appendOccurrence(const SDataInstance &occurrence)
{
    Data *last = d;
    while (last->next)
        last = last->next;
    // Linking the last node to itself would close a loop that the chain walks never leave.
    if (last == occurrence.d)
        return;
    ++occurrence.d->refCount;
    last->next = occurrence.d;
}

void SDataInstance::setOwnsField(bool owns) { d->ownsField = owns; }
bool SDataInstance::isReadOnly() const { return d->readOnly; }

// Sets the flag on this node, its later occurrences and everything below them. When this node
// already has the wanted flag the tree is not walked at all, so the node's flag stands for its
// whole tree.
void SDataInstance::setReadOnly(bool readOnly)
{
    if (d->readOnly == readOnly)
        return;
    // Iterative over the chain and an explicit stack over the children.
    std::vector<Data *> pending{d};
    while (!pending.empty()) {
        Data *x = pending.back();
        pending.pop_back();
        for (; x; x = x->next) {
            x->readOnly = readOnly;
            for (auto &entry : x->children)
                pending.push_back(entry.second);
        }
    }
}

// Stores a text in a single-value node if its type accepts it. On failure the former value stays
// and a message is logged, but the consumer's error flag is left to the caller.
bool SDataInstance::assign(const QString &text)
{
    SDataType *t = type();
    if (!d->field) {
        dataInstanceLogLine(QStringLiteral("SDataInstance = CDataValue, with no element"));
        return false;
    }
    if (t && t->isSingleValue()) {
        // Only the check uses the tidied copy: " 12\n" is validated as "12" but stored with its
        // blank and line break.
        QString check = text;
        check.replace(QLatin1Char('\n'), QLatin1Char(' '));
        check = check.simplified();
        if (t->isValid(check)) {
            d->value = text;
            return true;
        }
        dataInstanceLogLine(QStringLiteral("SDataInstance(") + t->typeName() + QStringLiteral(") = ") + text
                + QStringLiteral(", Validation error"));
        return false;
    }
    dataInstanceLogLine(QStringLiteral("SDataInstance(") + (t ? t->typeName() : QString())
            + QStringLiteral(") = CDataValue for a group type."));
    return false;
}

// Fills this node from an element with the same name as its field. A group matches its child nodes
// against its fields in order, recursing through child for nested groups. On failure, occurrences
// added so far stay in the tree, and the return value is the sign not to use them.
bool SDataInstance::build(const QDomElement &e)
{
    // Log lines for elements directly below recbody start without indentation. A null element has
    // a null parent with an empty name, so this test can come before the null check.
    if (e.parentNode().nodeName() == QLatin1String("recbody") && !s_dataInstanceIndent.isEmpty())
        s_dataInstanceIndent.clear();
    if (e.isNull()) {
        dataInstanceReportError();
        dataInstanceLogLine(QStringLiteral("Equating to a null element"));
        return false;
    }
    if (name() != e.tagName()) {
        dataInstanceReportError();
        dataInstanceLogLine(QStringLiteral("SDataInstance(") + name() + QStringLiteral(") = QDomElement(") + e.tagName()
                + QStringLiteral("). Element names dont match"));
        return false;
    }
    // A string takes just its direct text children; the other single values take the whole text,
    // nested elements included.
    if (isString())
        return assign(dataInstanceElementWords(e));
    if (isSingleValue())
        return assign(e.text());
    // A field without a type cannot hold a value: assign logs this and returns false.
    if (!type())
        return assign(e.text());

    // Raises the error flag, logs the message at the current indentation and yields false, so a
    // failing step can return it directly.
    auto fail = [](const QString &message) {
        dataInstanceReportError();
        dataInstanceLogLine(QStringLiteral("->") + s_dataInstanceIndent + message);
        return false;
    };

    const QStringList names = childNames();
    const bool repeated = isRepeated();
    // The cursor walks the field names while n walks the child nodes. Take a value field a and a
    // group field b with the data text, b, b: the text fills a, both elements become occurrences
    // of b, and the cursor ends at 2 together with the data.
    int cursor = 0;
    QDomNode n = e.firstChild();
    bool opened = false;
    if (s_dataInstanceLogging != 0) {
        dataInstanceLogLine(QStringLiteral("  ") + s_dataInstanceIndent + e.nodeName() + QStringLiteral(" (") + label()
                + QStringLiteral(") {"));
        s_dataInstanceIndent += QStringLiteral("    ");
        opened = true;
    }

    // An element without child nodes bypasses the loop and leaves the cursor at 0.
    bool dataEnded = n.isNull(); // step 11 when true
    if (!dataEnded) {
        for (;;) {
            // All fields are used up. If the data has ended too, the match is complete; if not, a
            // repeated group starts over at its first field and any other group fails.
            if (cursor >= names.size()) {
                if (n.isNull()) {
                    dataEnded = true;
                    break;
                }
                if (!repeated)
                    return fail(e.tagName()
                                + QStringLiteral(" in trace file has more elements even though contents_repeat is not set to yes in HeaderDef.xml"));
                cursor = 0;
                // Without this test a group that has no fields would index an empty list below.
                if (names.isEmpty())
                    return fail(e.tagName() + QStringLiteral(" definition and data mismatch"));
            }
            SDataField *f = fieldByName(names.at(cursor));
            // Loose text can fill a value field, but a group needs an element.
            if (n.isText() && !f->isSingleValue())
                return fail(QStringLiteral("Expecting group ") + f->name() + QStringLiteral(", found ")
                            + n.nodeValue() + QStringLiteral(" (") + n.nodeName() + QStringLiteral(") instead"));
            if (n.isNull())
                break; // step 10
            if (f->isSingleValue()) {
                QString text;
                // A string may come as plain text or wrapped in an element; for the other value
                // types an element is an error.
                if (f->type()->typeName() == QLatin1String("String")) {
                    text = n.isElement() ? dataInstanceElementWords(n.toElement()) : n.nodeValue();
                } else if (n.isElement()) {
                    return fail(f->name() + QStringLiteral(" (") + f->label() + QStringLiteral(") = ")
                                + n.nodeValue() + QStringLiteral(" (") + n.nodeName()
                                + QStringLiteral(") :: Failure"));
                } else {
                    text = n.nodeValue();
                }
                if (!child(f->name()).assign(text))
                    return fail(f->name() + QStringLiteral(" (") + f->label() + QStringLiteral(") = ") + text
                                + QStringLiteral(" (") + n.nodeName() + QStringLiteral(") :: Failure"));
                ++cursor;
            } else if (n.isElement() && n.nodeName() == f->name()) {
                if (!child(f->name()).build(n.toElement())) {
                    dataInstanceReportError();
                    return false;
                }
                // The cursor stays on this field while the next sibling has the same name, so
                // neighbouring elements become occurrences of one field.
                if (n.nextSibling().nodeName() != f->name())
                    ++cursor;
            } else {
                dataInstanceLogLine(QStringLiteral("++") + s_dataInstanceIndent + f->name() + QStringLiteral(" :: Skipped"));
                // In a repeated group a placeholder lengthens the chain of the field that this
                // pass did not fill.
                if (repeated)
                    child(f->name()).setSkipped(true);
                ++cursor;
            }
            n = n.nextSibling();
        }
    }

    // Data ran out with fields left, which is accepted only if they are all groups. With a value
    // field a and groups b and c, text alone is enough; with a second value field after a, it
    // fails.
    if (!dataEnded) {
        // Step 10: the data ended before the fields did.
        SDataField *f = fieldByName(names.at(cursor));
        if (f->isSingleValue())
            return fail(f->name() + QStringLiteral(" (") + f->label()
                        + QStringLiteral(") :: Unexpected end of element ") + e.tagName());
        if (repeated)
            child(f->name()).setSkipped(true);
        for (int i = cursor + 1; i < names.size(); ++i) {
            SDataField *g = fieldByName(names.at(i));
            if (g->isSingleValue())
                return fail(QStringLiteral("Expected value for single value element ") + g->name());
            dataInstanceLogLine(QStringLiteral("++") + s_dataInstanceIndent + g->name() + QStringLiteral(" :: Skipped"));
            if (repeated)
                child(g->name()).setSkipped(true);
        }
    } else if (cursor < names.size()) {
        // Reached for an element without child nodes whose group does have fields; an empty
        // element fits only a group without fields.
        return fail(e.tagName() + QStringLiteral(" definition and data mismatch"));
    }

    if (opened) {
        if (SDataInstanceLogConsumer *c = dataInstanceConsumer())
            c->undoLastMessage();
    }
    return true;
}
