/*
 * Builds a tree of keywords with their values, and the expressions that colour a configuration
 * file, from property variables and the XML elements below them. Each variable becomes a top-level
 * item with its values as children, and variables nested in its XML are added beside it at the top
 * level. m_topLevel finds an item by keyword and holds its children's texts for duplicate checks,
 * so it has to change together with the model. The highlighting rules come last because they need
 * the complete keyword and option lists.
 */
#include "CodeView/SCVSmartDB.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QDomElement>
#include <QStandardItemModel>

namespace {

QTextCharFormat ruleFormat(const QColor &colour)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Courier")});
    format.setFontPointSize(11);
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    return format;
}

// Escapes each entry, so that "A.B" matches only a real dot and not "AxB".
QString alternation(const QStringList &entries)
{
    QStringList escaped;
    escaped.reserve(entries.size());
    for (const QString &entry : entries)
        escaped << QRegularExpression::escape(entry);
    return escaped.join(QLatin1Char('|'));
}

// Never matches: an empty alternation would match the empty string at every
// word boundary.
const QString kNoMatch = QStringLiteral("(?!)");

} // namespace

SCVSmartDB::SCVSmartDB(QObject *parent)
    : QObject(parent)
    , m_model(new QStandardItemModel)
{
    QList<SVariable *> variables;
    SPropertyDialogRegistry::instance()->firstVariablePerKey(variables);
    build(variables);
}

SCVSmartDB::SCVSmartDB(const QList<SVariable *> &variables, QObject *parent)
    : QObject(parent)
    , m_model(new QStandardItemModel)
{
    build(variables);
}

SCVSmartDB::~SCVSmartDB()
{
    // The model was made without a parent, so nothing else frees it.
    delete m_model;
}

// The set answers whether a keyword is known, while the list keeps the order in which keywords
// were first met.
void SCVSmartDB::noteKeyword(const QString &keyword)
{
    if (!m_keywordSet.contains(keyword)) {
        m_keywordSet.insert(keyword);
        m_keywords << keyword;
    }
}

// Makes the top-level item on first use. The reference points into m_topLevel and may dangle after
// another insertion; build has finished with it before addCatalogueVariables inserts more.
SCVSmartDB::KeywordEntry &SCVSmartDB::keywordEntry(const QString &keyword)
{
    KeywordEntry &entry = m_topLevel[keyword];
    if (!entry.item) {
        entry.item = new QStandardItem(keyword);
        m_model->invisibleRootItem()->appendRow(entry.item);
    }
    return entry;
}

// Keeps the model and both sets in step but does not look for duplicates; the caller does that
// first.
void SCVSmartDB::addChild(KeywordEntry &entry, const QString &text)
{
    entry.item->appendRow(new QStandardItem(text));
    entry.children.insert(text);
    entry.foldedChildren.insert(text.toCaseFolded());
}

void SCVSmartDB::build(const QList<SVariable *> &variables)
{
    for (SVariable *variable : variables) {
        const QString key = variable->key();
        noteKeyword(key);
        KeywordEntry &entry = keywordEntry(key);
        if (variable->hasOptions()) {
            for (const SVariableOption *option : *variable->options()) {
                if (entry.children.contains(option->value))
                    continue;
                // The same value may be recorded again under another keyword; optionValuePattern
                // drops the repeats.
                m_optionValues << option->value;
                addChild(entry, option->value);
            }
            // A variable with options gets neither its default as a child nor a walk through its
            // XML here.
            continue;
        }
        const QString defaultValue = variable->attribute(QStringLiteral("default"));
        // Compared without regard to case: if "Yes" is already a child, a default of "YES" adds
        // nothing.
        if (!entry.foldedChildren.contains(defaultValue.toCaseFolded())) {
            addChild(entry, defaultValue);
            // A tick box offers both states: default "NO" gives the children NO and YES, default
            // "YES" gives YES and NO. The row count limits this to an item whose only child is the
            // default just added.
            if (variable->attribute(QStringLiteral("type")).compare(QLatin1String("TickBox"), Qt::CaseInsensitive) == 0
                && entry.item->rowCount() == 1) {
                QString other;
                if (defaultValue == QLatin1String("NO"))
                    other = QStringLiteral("YES");
                else if (defaultValue == QLatin1String("YES"))
                    other = QStringLiteral("NO");
                addChild(entry, other);
            }
        }
        const QDomElement &element = variable->element();
        if (element.hasChildNodes())
            addCatalogueVariables(element.firstChild(), m_model->invisibleRootItem());
    }
    // Sorting reorders the rows but keeps the items, so the pointers in m_topLevel stay valid.
    m_model->sort(0);
    buildHighlightingRules();
}

// Walks a chain of sibling nodes, passing over text, comments and elements other than variables.
// Tag and type names match in any letter case, keys only exactly.
void SCVSmartDB::addCatalogueVariables(const QDomNode &first, QStandardItem *parent)
{
    for (QDomNode node = first; !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName().compare(QLatin1String("variable"), Qt::CaseInsensitive) != 0)
            continue;
        const QString key = element.attribute(QStringLiteral("key"));
        noteKeyword(key);
        // A keyword that already has a top-level item is skipped together with everything nested
        // in it, so the first one met decides the values.
        if (m_topLevel.contains(key))
            continue;
        auto *item = new QStandardItem(key);
        parent->appendRow(item);
        // Registered before descending, so a nested variable with the same key is not added a
        // second time.
        if (parent == m_model->invisibleRootItem())
            m_topLevel[key].item = item;
        const QString type = element.attribute(QStringLiteral("type"));
        if (type.compare(QLatin1String("Array"), Qt::CaseInsensitive) == 0) {
            // The members of an array become siblings of its item, not children; the array's own
            // item gets no values here.
            addCatalogueVariables(element.firstChild(), parent);
        } else if (type.compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0) {
            addCatalogueOptions(element.firstChild(), item, parent);
        } else {
            const QString defaultValue = element.attribute(QStringLiteral("default"));
            item->appendRow(new QStandardItem(defaultValue));
            // The child was appended directly, so the sets are brought up to date here, provided
            // the entry really belongs to this item.
            if (auto it = m_topLevel.find(key); it != m_topLevel.end() && it->item == item) {
                it->children.insert(defaultValue);
                it->foldedChildren.insert(defaultValue.toCaseFolded());
            }
        }
    }
}

void SCVSmartDB::addCatalogueOptions(const QDomNode &first, QStandardItem *selection, QStandardItem *parent)
{
    for (QDomNode node = first; !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName().compare(QLatin1String("option"), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = element.attribute(QStringLiteral("value"));
        // Recorded before the check below: a value that is also a top-level keyword is still
        // coloured as a value, but it gets no child item and its nested variables are not visited.
        m_optionValues << value;
        if (m_topLevel.contains(value))
            continue;
        selection->appendRow(new QStandardItem(value));
        // A top-level item's text is its keyword.
        if (!selection->parent()) {
            KeywordEntry &entry = m_topLevel[selection->text()];
            entry.children.insert(value);
            entry.foldedChildren.insert(value.toCaseFolded());
        }
        // Variables that hang on an option are added beside the selection, not under the option's
        // value.
        if (element.hasChildNodes())
            addCatalogueVariables(element.firstChild(), parent);
    }
}

QString SCVSmartDB::keywordPattern(const QStringList &keywords)
{
    QStringList kept;
    for (const QString &k : keywords)
        if (!k.isEmpty())
            kept << k;
    if (kept.isEmpty())
        return kNoMatch;
    // A keyword counts whole: "AS" is no keyword inside "AS-NUMBER" (a
    // dash is part of a keyword), while an index may follow ("KEY[2]").
    return QStringLiteral("(?<![A-Za-z0-9_-])(") + alternation(kept) + QStringLiteral(")(?![A-Za-z0-9_-])");
}

// Values with spaces, braces or parentheses are left out, and repeats are dropped with the first
// one kept.
QString SCVSmartDB::optionValuePattern(const QStringList &optionValues)
{
    QStringList accepted;
    QSet<QString> seen;
    for (const QString &v : optionValues) {
        if (v.isEmpty() || seen.contains(v))
            continue;
        if (v.contains(QLatin1Char(' ')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}'))
            || v.contains(QLatin1Char('(')) || v.contains(QLatin1Char(')')))
            continue;
        seen.insert(v);
        accepted << v;
    }
    if (accepted.isEmpty())
        return kNoMatch;
    // A value counts only after white space and at the end of the line: in "KEY YES" it is found,
    // in "YES" alone or "KEY YES 1" it is not. The match includes the white space around the
    // value.
    return QStringLiteral("\\s+(") + alternation(accepted) + QStringLiteral(")(?!\\-)\\s*$");
}

// The order of the rules matters. SCVSyntaxHighlighter treats the first as the comment rule and
// colours nothing else on a line where it matches; among the others, a later rule overrides an
// earlier one where they overlap.
void SCVSmartDB::buildHighlightingRules()
{
    const auto add = [this](const QString &pattern, const QColor &colour) {
        QRegularExpression expression(pattern);
        expression.optimize();
        m_highlightingRules.append({expression, ruleFormat(colour)});
    };
    add(QStringLiteral("#[^\\n]*"), Qt::darkGray);
    // The file's own structure words head lines as keywords do, though no
    // parameter of the catalogue holds them.
    QStringList keywords = m_keywords;
    // Added to a local copy, so keywords() does not report these words; one that is already a
    // keyword is not added twice.
    for (const char *structure : {"COMPONENT", "LINK", "SUBNET", "SWITCH"}) {
        if (!m_keywordSet.contains(QLatin1String(structure)))
            keywords << QLatin1String(structure);
    }
    add(keywordPattern(keywords), Qt::darkMagenta);
    add(optionValuePattern(m_optionValues), QColor(40, 0, 210));
    // Greedy: with two quoted strings on a line, everything from the first quote to the last is
    // coloured.
    add(QStringLiteral("\".*\""), Qt::darkGreen);
    // Colours an index such as the "[2]" in "KEY[2]", which the keyword rule leaves out of its
    // match.
    add(QStringLiteral("\\[[A-Za-z0-9 \\.\\-]*\\]"), QColor(103, 31, 155));
    add(QStringLiteral("\\{[A-Za-z0-9 \\.\\-,]*\\}"), Qt::red);
}
