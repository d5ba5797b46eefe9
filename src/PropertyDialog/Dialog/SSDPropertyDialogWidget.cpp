/*
 * Turns the XML description of one element type into tabs, trees and tables of SVariable objects,
 * and adds pages for the parts of the element bound to it. The constructor sets up the private
 * record and then walks the description: a flat subcategory becomes a tab with one table, a nested
 * one a tree filled by recursion. Subtrees with names such as "Interface 0" or "Port 0" are
 * remembered as templates on that walk and replayed later, once for each real interface, neighbour
 * or port. During a replay the building flags and current pointers in the private record tell
 * createVariable where to file what it makes, so they must be set before and reset after.
 * Variables of the element itself are found by key, those of its parts by part and then key.
 * Catalogue tables are put off until their page is needed, while their variables exist from the
 * start.
 */
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget_p.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"

#include <QDomElement>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kVariable = QStringLiteral("variable");
const QString kSubcategory = QStringLiteral("subcategory");
const QString kCategory = QStringLiteral("category");
const QString kName = QStringLiteral("name");
const QString kRefpath = QStringLiteral("refpath");
const QString kInvisible = QStringLiteral("invisible");
const QString kDefault = QStringLiteral("default");
const QString kType = QStringLiteral("type");
const QString kHelp = QStringLiteral("help");

bool isTag(const QDomNode &node, const QString &tag)
{
    return SDomDocumentHolder::isTag(node, tag);
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Looks at direct children alone and compares the tag with its letter case.
bool hasChildTaggedExactly(const QDomNode &node, const QString &tag)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.isElement() && child.nodeName() == tag)
            return true;
    return false;
}

// The switch's ports in SWITCH-PORT-IDENTIFIER order.
QList<SAbstractComponent *> switchPorts(SAbstractComponent *switchElement)
{
    QList<SAbstractComponent *> ports;
    // A real switch hands out its ports in its own order; null entries are dropped and no sorting
    // is done here.
    if (auto *sw = qobject_cast<SSwitch3D *>(switchElement)) {
        for (SSwitchPort *port : sw->ports())
            if (port)
                ports.append(port);
        return ports;
    }
    // Any other element is searched for direct children of type "SwitchPort", which come in child
    // order and so need sorting.
    const auto children = switchElement->findChildren<SAbstractComponent *>(Qt::FindDirectChildrenOnly);
    for (SAbstractComponent *child : children)
        if (child->propertyType() == QLatin1String("SwitchPort"))
            ports.append(child);
    // Comparing as numbers puts port 10 after port 9, where text order would not. Text that is no
    // number counts as 0, and the stable sort keeps ports with equal numbers in child order.
    auto identifier = [](SAbstractComponent *port) {
        QString text;
        port->getVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0, text);
        return text.toLongLong();
    };
    std::stable_sort(ports.begin(), ports.end(),
                     [&](SAbstractComponent *a, SAbstractComponent *b) { return identifier(a) < identifier(b); });
    return ports;
}
} // namespace

SSDPropertyDialogWidgetPrivate::~SSDPropertyDialogWidgetPrivate()
{
    // The pending entries belong to this record.
    for (SSDPendingList &list : pendingChanges)
        qDeleteAll(list.entries);
    // Frees the list itself, not the components it points to.
    delete groupCompList;
}

SSDPropertyDialogWidget::SSDPropertyDialogWidget(const QDomNode &description, const QString &componentKey,
                                                 QWidget *parent, QWidget *owner)
    : QWidget(parent)
{
    // Creates the private record and the frame, including what the walk over the description
    // writes to, so it has to run first.
    init(owner, componentKey);
    buildFromDescription(description);
    // An owner takes precedence over the parent passed in.
    if (owner)
        setParent(owner);
}

// Sets up the frame without reading a description, so the page starts without catalogue variables.
SSDPropertyDialogWidget::SSDPropertyDialogWidget(QWidget *parent, QWidget *owner, const QString &componentKey)
    : QWidget(parent)
{
    init(owner, componentKey);
    if (owner)
        setParent(owner);
}

SSDPropertyDialogWidget::~SSDPropertyDialogWidget()
{
    // The pages outlive this record by a moment: none may report a table
    // to it then.
    for (const auto &page : std::as_const(d->deferredPages))
        if (page)
            page->setTableMadeHandler(nullptr);
    delete d;
}

void SSDPropertyDialogWidget::init(QWidget *owner, const QString &componentKey)
{
    d = new SSDPropertyDialogWidgetPrivate;
    // The number comes from a counter shared by all pages, so a new page never starts with one
    // that another page already had.
    d->keySetGeneration = nextKeySetGeneration();
    d->owner = owner;
    d->componentKey = componentKey;
    buildFrame();
}

// Ignores its arguments and reports no difference.
bool SSDPropertyDialogWidget::differsAcrossArraySelection(const QString &, const QString &, SAbstractComponent *)
{
    return false;
}

// Takes the variable out of the key table without deleting it; that remains the caller's task. A
// null variable or an unknown key is ignored. With two variables under a key, removing the first
// leaves the key and the generation number alone; removing the second drops the key and changes
// the number.
void SSDPropertyDialogWidget::removeVariable(SVariable *variable)
{
    if (!variable)
        return;
    auto it = d->variablesByKey.find(variable->key());
    if (it == d->variablesByKey.end())
        return;
    it->removeAll(variable);
    if (it->isEmpty()) {
        d->variablesByKey.erase(it);
        d->keySetGeneration = SSDPropertyDialogWidget::nextKeySetGeneration();
    }
}

SAbstractComponent *SSDPropertyDialogWidget::currentComponent() const
{
    return d->boundComponent.data();
}

void SSDPropertyDialogWidget::reportWarning(const QString &message) const
{
    SDomDocumentHolder::instance()->reportToErrorLog(message, false);
}

// Makes a table at once and appends it to the list. No build order is set, which is how adoptTable
// tells such a table from the put-off ones.
SSDCustomTableWidgetPropEditor *SSDPropertyDialogWidget::newTable(const QString &title, const QDomNode &description)
{
    auto *table = new SSDCustomTableWidgetPropEditor;
    table->setTitle(title);
    table->setOwnerDialog(d->owner.data());
    table->setDomNode(description);
    d->tableWidgetList.append(table);
    return table;
}

SSDDeferredTable *SSDPropertyDialogWidget::deferTable(SSDCustomScrollArea *page, const QString &title,
                                                     const QDomNode &description)
{
    // The handler and the list entry are needed once per page, so they are set up with its first
    // put-off table. The handler holds a bare pointer to this widget, which is why the destructor
    // withdraws it.
    if (!page->hasDeferredTables()) {
        page->setTableMadeHandler([this](SSDCustomTableWidgetPropEditor *table) { adoptTable(table); });
        d->deferredPages.append(page);
    }
    // The rising number records the catalogue position, for use when the table is finally made.
    return page->deferTable(title, description, d->owner.data(), d->nextBuildOrder++);
}

void SSDPropertyDialogWidget::adoptTable(SSDCustomTableWidgetPropEditor *table)
{
    // Pages are made in any order, yet the list keeps the order of the
    // catalogue, ahead of the tables of a binding.
    const int order = table->buildOrder();
    // With orders 0, 3 and -1 in the list, a table of order 2 goes to position 1, before the 3,
    // and one of order 5 to position 2, before the unnumbered table. Entries whose table is gone
    // are passed over, and without a match the table goes to the end.
    qsizetype position = d->tableWidgetList.size();
    for (qsizetype i = 0; i < d->tableWidgetList.size(); ++i) {
        const SSDCustomTableWidgetPropEditor *other = d->tableWidgetList.at(i).data();
        if (other && (other->buildOrder() < 0 || other->buildOrder() > order)) {
            position = i;
            break;
        }
    }
    d->tableWidgetList.insert(position, table);
}

void SSDPropertyDialogWidget::ensureAllTables() const
{
    // Works on a copy and empties the member first, so a call that arrives while tables are being
    // made finds nothing left to do. Each finished table reaches the list through adoptTable.
    const QList<QPointer<SSDCustomScrollArea>> pages = d->deferredPages;
    d->deferredPages.clear();
    for (const auto &page : pages)
        if (page)
            page->ensureTables();
}

SSDCustomTreeWidgetPropEditor *SSDPropertyDialogWidget::newTree(SSDCustomGroupBox *box)
{
    auto *tree = new SSDCustomTreeWidgetPropEditor;
    tree->setOwnerDialog(d->owner.data());
    box->addWidget(tree);
    tree->setGroupBox(box);
    return tree;
}

bool SSDPropertyDialogWidget::isHiddenHere(const QDomElement &element) const
{
    // The attribute is searched for the component key as text, ignoring case, so one attribute can
    // name several element types.
    return element.hasAttribute(kInvisible)
           && element.attribute(kInvisible).contains(d->componentKey, Qt::CaseInsensitive);
}

void SSDPropertyDialogWidget::buildFromDescription(const QDomNode &description)
{
    QDomNode node = description.firstChild();
    while (!node.isNull()) {
        const QDomElement e = node.toElement();
        if (isTag(node, QStringLiteral("root"))) {
            if (e.hasAttribute(QStringLiteral("whatsThis")))
                d->helpTopic = e.attribute(QStringLiteral("whatsThis"));
            // Goes down into the root and does not come back up: the categories are expected among
            // its children, and siblings of the root are not visited.
            node = node.firstChild();
            continue;
        }
        if (isTag(node, kCategory)) {
            d->categoryName = e.attribute(kName);
            // Each category overwrites title and names, so with several the last one counts.
            if (d->owner)
                d->owner->setWindowTitle(d->categoryName);
            // Either attribute marks a host category, but their values read differently: for
            // "singlehost" everything except "false" means yes, for "loopback" nothing except
            // "enabled" does.
            if (e.hasAttribute(QStringLiteral("singlehost"))) {
                d->hostCategory = true;
                d->singleHost = !sameText(e.attribute(QStringLiteral("singlehost")), "false");
            }
            if (e.hasAttribute(QStringLiteral("loopback"))) {
                d->hostCategory = true;
                d->loopbackEnabled = sameText(e.attribute(QStringLiteral("loopback")), "enabled");
            }
            d->displayName = e.attribute(QStringLiteral("displayname"));
            buildCategory(node);
        }
        node = node.nextSibling();
    }
}

void SSDPropertyDialogWidget::buildCategory(const QDomNode &category)
{
    // Stays null until the first variable directly under the category, so a category without such
    // variables gets no General tab. Later ones join the same table, even if subcategories stand
    // between them.
    SSDDeferredTable *general = nullptr;
    for (QDomNode child = category.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (isTag(child, kVariable)) {
            if (!general) {
                auto *box = new SSDCustomGroupBox;
                d->currentGroupBox = box;
                box->setDomNode(category);
                box->setObjectName(QStringLiteral("General"));
                auto *page = new SSDCustomScrollArea;
                page->setDomNode(category);
                general = deferTable(page, QStringLiteral("General Properties"), category);
                box->addWidget(page);
                const int tab = d->tabWidget->addTab(box, QStringLiteral("General"));
                d->tabWidget->setTabToolTip(tab, QStringLiteral("General"));
            }
            // The variable exists and can be found by key from now on; the null table says that
            // its row follows when the page is made.
            if (SVariable *variable = createVariable(child, nullptr, nullptr, nullptr, 0, false))
                general->variables.append(variable);
            continue;
        }
        if (!isTag(child, kSubcategory))
            continue;
        const QDomElement sub = child.toElement();
        const QString name = sub.attribute(kName);
        if (isHiddenHere(sub))
            continue;
        QDomElement content = sub;
        // A reference supplies the contents, while tab name and help text still come from the
        // referring element. A target that cannot be resolved, or that is a subcategory hidden for
        // this element type, produces no tab.
        if (sub.hasAttribute(kRefpath)) {
            content = SDomDocumentHolder::instance()->resolveRefPath(sub.attribute(kRefpath));
            if (content.isNull())
                continue;
            if (content.nodeName() == kSubcategory && isHiddenHere(content))
                continue;
        }
        if (hasChildTaggedExactly(content, kSubcategory)) {
            auto *box = new SSDCustomGroupBox;
            d->currentGroupBox = box;
            box->setDomNode(sub);
            box->setObjectName(name);
            const int tab = d->tabWidget->addTab(box, name);
            if (sub.hasAttribute(kHelp))
                d->tabWidget->setTabToolTip(tab, sub.attribute(kHelp));
            // Passes the referring element, not its target: the recursion resolves the reference
            // itself when the element has no children.
            buildSubcategoryTree(sub, box, nullptr, 1);
            continue;
        }
        auto *box = new SSDCustomGroupBox;
        d->currentGroupBox = box;
        box->setObjectName(name + QStringLiteral(" Properties"));
        box->setDomNode(content);
        auto *page = new SSDCustomScrollArea;
        page->setDomNode(content);
        SSDDeferredTable *table = deferTable(page, name, content);
        box->addWidget(page);
        const int tab = d->tabWidget->addTab(box, name);
        if (sub.hasAttribute(kHelp))
            d->tabWidget->setTabToolTip(tab, sub.attribute(kHelp));
        for (QDomNode node = content.firstChild(); !node.isNull(); node = node.nextSibling())
            if (SVariable *variable = createVariable(node, nullptr, nullptr, nullptr, 0, false))
                table->variables.append(variable);
    }
}

// Files a variable under its interface, neighbour, fault, traffic entry or port. It stays out of
// the general key table, so the same key on two interfaces does not mix and variablesOfKey does
// not return it. The second list exists so that dropSubComponentVariables can delete them all.
void SSDPropertyDialogWidget::fileUnder(SAbstractComponent *subComponent, SVariable *variable)
{
    d->componentKeyHash[subComponent][variable->key()].append(variable);
    d->subComponentVariables.append(variable);
    variable->setComponent(subComponent);
    variable->setName(variable->attribute(kName));
}

// Makes the variable for one description element, files it and gives it a start value, then does
// the same for variables nested in its options. Returns null for a node that is no element, such
// as a comment. A dependent variable, one nested in an option, gets no table row here and stays
// out of the host, fault, traffic and port lists.
SVariable *SSDPropertyDialogWidget::createVariable(const QDomNode &node, SSDCustomTableWidgetPropEditor *table,
                                                   QList<SVariable *> *list, SAbstractComponent *context,
                                                   int arrayIndex, bool dependent)
{
    if (!node.isElement())
        return nullptr;
    QDomElement element = node.toElement();
    // A QDomElement shares its node with the document, so the converted default is written into
    // the catalogue itself, and later variables made from this node start from the plain value.
    if (element.attribute(kType) == QLatin1String("Fixed multiplier")) {
        const QString current = element.attribute(kDefault);
        const QString plain = SSDCustomFixedMultiplierLineEdit::toPlainValue(current, element.attribute(QStringLiteral("unit")));
        if (plain != current)
            element.setAttribute(kDefault, plain);
    }
    auto *variable = new SVariable;
    variable->setComponentKey(d->componentKey);
    const QString key = element.attribute(QStringLiteral("key"));
    variable->setDescription(element);
    variable->setArrayIndex(arrayIndex);

    // The stored entry of a sub-component replaces the value it was given.
    auto ownEntry = [&](SAbstractComponent *owner) {
        QString value;
        if (owner && owner->getVariable(variable->key(), arrayIndex, value))
            variable->setValue(value);
    };

    // The first flag set together with its current part decides the filing. Interface comes first,
    // so its flag must be off before the faults of that interface are built. An interface variable
    // starts with the inherited value, which effectiveValue looks up.
    if (d->buildingInterface && d->currentInterface) {
        fileUnder(d->currentInterface, variable);
        variable->setValue(effectiveValue(variable, d->currentInterface));
    } else if (d->buildingNeighbour && d->currentNeighbour) {
        // Neighbours, faults and traffic entries inherit nothing: the catalogue default applies
        // unless the part itself has a stored entry.
        fileUnder(d->currentNeighbour, variable);
        variable->setValue(variable->attribute(kDefault));
        ownEntry(d->currentNeighbour);
    } else if (d->buildingFault && d->currentFault) {
        fileUnder(d->currentFault, variable);
        variable->setValue(variable->attribute(kDefault));
        if (!dependent)
            d->faultsVariableList.append(variable);
        ownEntry(d->currentFault);
    } else if (d->buildingBgTraffic && d->currentBgTraffic) {
        fileUnder(d->currentBgTraffic, variable);
        variable->setValue(variable->attribute(kDefault));
        if (!dependent)
            d->bgTrafficVariableList.append(variable);
        ownEntry(d->currentBgTraffic);
    } else if (d->buildingPort && d->currentPort) {
        fileUnder(d->currentPort, variable);
        // A port first takes the inherited or staged value; its own stored entry is read last and
        // therefore wins over both.
        variable->setValue(effectiveValue(variable, d->currentPort));
        if (!dependent)
            d->switchPortVariableList.append(variable);
        ownEntry(d->currentPort);
    } else if (context) {
        // With a context the variable is one element of an array, named with its index, as in
        // "Name [2]". It is filed by key and in the caller's list, but gets no row in the table.
        variable->setComponent(context);
        variable->setName(QStringLiteral("%1 [%2]").arg(variable->attribute(kName)).arg(arrayIndex));
        variable->setValue(variable->attribute(kDefault));
        if (list)
            list->append(variable);
        fileUnderKey(key, variable);
    } else {
        fileUnderKey(key, variable);
        // While the catalogue is first built no element is bound yet, so the component is null and
        // the default serves as value.
        variable->setComponent(d->boundComponent.data());
        variable->setName(variable->attribute(kName));
        variable->setValue(variable->attribute(kDefault));
    }

    if (d->hostCategory && !dependent)
        d->hostVariableList.append(variable);
    // The table is null for put-off pages; there the caller collects the returned variable
    // instead.
    if (!dependent && !context && table)
        table->addVariable(variable);

    // Options are read last because their dependents are attached to this variable, which has to
    // be filed and set up by then.
    if (sameText(element.attribute(kType), "Selection")) {
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            if (isTag(child, QStringLiteral("option")))
                createOption(child, variable, table, list, context, arrayIndex);
    }
    return variable;
}

void SSDPropertyDialogWidget::createOption(const QDomNode &node, SVariable *owner,
                                           SSDCustomTableWidgetPropEditor *table, QList<SVariable *> *list,
                                           SAbstractComponent *context, int arrayIndex)
{
    const QDomElement e = node.toElement();
    auto *option = new SVariableOption;
    option->name = e.attribute(kName);
    option->value = e.attribute(QStringLiteral("value"));
    // Presence is kept apart from the text, so an empty condition can be told from none at all.
    if (e.hasAttribute(QStringLiteral("requires"))) {
        option->hasRequires = true;
        option->requiresText = e.attribute(QStringLiteral("requires"));
    }
    if (e.hasAttribute(QStringLiteral("visibilityrequires"))) {
        option->hasVisibilityRequires = true;
        option->visibilityRequiresText = e.attribute(QStringLiteral("visibilityrequires"));
    }
    option->componentKey = d->componentKey;
    owner->addOption(option);
    for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!isTag(child, kVariable))
            continue;
        // Recursion: a dependent may itself be a selection with options and dependents of its own.
        SVariable *variable = createVariable(child, table, list, context, arrayIndex, true);
        if (!variable)
            continue;
        // Inside an array the default set by createVariable is replaced with the value that holds
        // for the context element.
        if (context)
            variable->setValue(effectiveValue(variable, context));
        variable->setArrayParent(owner);
        // Linked before the variable joins the option's dependents, so the search sees its earlier
        // siblings and not the variable itself.
        if (variable->hasAttribute(QStringLiteral("dependson")))
            linkSelectionDependent(variable, option);
        option->addDependent(variable);
    }
}

void SSDPropertyDialogWidget::linkSelectionDependent(SVariable *variable, SVariableOption *option)
{
    // There is no list until the option has its first dependent, and so nothing to link to.
    if (!option->dependents)
        return;
    const QString dependsOn = variable->attribute(QStringLiteral("dependson"));
    // The controlling variable must stand earlier in the same option and be of type
    // "SelectionDynamic". If the first dependent has key A and that type, a later one with
    // dependson "a" is linked to it; listed the other way round, no link is made. The first match
    // ends the search.
    for (SVariable *earlier : std::as_const(*option->dependents)) {
        if (earlier->key().compare(dependsOn, Qt::CaseInsensitive) == 0
            && sameText(earlier->attribute(kType), "SelectionDynamic")) {
            earlier->addSelectionDependent(variable);
            return;
        }
    }
}

// Walks one subcategory, putting its variables into a table and its subcategories into tree nodes
// by recursion. Level 1 is the tab itself and has no parent item; deeper levels hang below the
// item given. The binding code calls it again with a remembered template, using the level, box and
// item of the first walk.
void SSDPropertyDialogWidget::buildSubcategoryTree(const QDomNode &node, SSDCustomGroupBox *box,
                                                   QTreeWidgetItem *parentItem, int level)
{
    QDomElement element = node.toElement();
    // An element with children is used as it stands; an empty one is taken as a reference, and
    // nothing is built if that leads nowhere.
    if (!element.hasChildNodes()) {
        element = SDomDocumentHolder::instance()->resolveRefPath(element.attribute(kRefpath));
        if (element.isNull())
            return;
    }
    // The list holds the categories on the way from the tab down to here. Finding the element in
    // it means a loop of references, which would otherwise recurse without end.
    if (d->expanding.contains(element)) {
        reportWarning(QStringLiteral("Property page %1: the category \"%2\" refers back to itself; the repeat is "
                                     "left out.")
                          .arg(d->componentKey, element.attribute(kName)));
        return;
    }
    d->expanding.append(element);

    // The catalogue's own pages are made when first shown; those of the
    // bound element's sub-components are shown at once.
    const bool deferred = !d->buildingInterface && !d->buildingNeighbour && !d->buildingPort;
    SSDCustomTableWidgetPropEditor *table = nullptr;
    SSDDeferredTable *later = nullptr;
    // Sets one of the two, never both: a table to be made later or one that exists now.
    auto addPageTable = [&](SSDCustomScrollArea *page, const QString &title) {
        if (deferred) {
            later = deferTable(page, title, element);
        } else {
            table = newTable(title, element);
            page->addTable(table);
        }
    };
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QDomElement c = child.toElement();
        if (isTag(child, kVariable)) {
            // The first network address entry is kept as a pattern instead of becoming a row;
            // buildNetworkAddressRows makes one variable from it for each network.
            if (!d->hasNetworkAddressTemplate && sameText(c.attribute(kName), "Network Address")
                && sameText(element.attribute(kName), "Networks Advertised")) {
                d->networkAddressTemplate = child;
                d->networkAddressItem = parentItem;
                d->hasNetworkAddressTemplate = true;
                continue;
            }
            // The first variable creates the page, and the following ones share its table.
            if (!table && !later) {
                if (level == 1) {
                    // Variables directly on the tab have no tree item to belong to, so they get
                    // one named "General".
                    SSDCustomTreeWidgetPropEditor *tree = newTree(box);
                    auto *page = new SSDCustomScrollArea;
                    page->setDomNode(element);
                    auto *item = new QTreeWidgetItem(tree, {QStringLiteral("General")});
                    addPageTable(page, QStringLiteral("General Properties"));
                    tree->addPage(item, page);
                } else if (parentItem) {
                    auto *page = new SSDCustomScrollArea;
                    page->setDomNode(element);
                    addPageTable(page, parentItem->text(0));
                    if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(parentItem->treeWidget())) {
                        tree->addPage(parentItem, page);
                    } else {
                        // The table went with its page: nothing may be
                        // added to it.
                        delete page;
                        table = nullptr;
                        later = nullptr;
                    }
                }
            }
            // The variable is made and filed even if no page could be set up for it; it then has
            // no row.
            SVariable *variable = createVariable(child, table, nullptr, nullptr, 0, false);
            if (variable && later)
                later->variables.append(variable);
            continue;
        }
        if (!isTag(child, kSubcategory))
            continue;
        if (isHiddenHere(c))
            continue;
        if (c.hasAttribute(kRefpath)) {
            // Checked here so that no empty tree node is left behind; the recursion resolves the
            // reference again when it reads the contents.
            const QDomElement target = SDomDocumentHolder::instance()->resolveRefPath(c.attribute(kRefpath));
            if (target.isNull())
                continue;
            if (target.nodeName() == kSubcategory && isHiddenHere(target))
                continue;
        }

        const QString name = c.attribute(kName);
        // On the page of an interface itself, "Interface 0" is ordinary content rather than a
        // pattern to repeat.
        const bool isInterfacePage = d->componentKey.compare(QLatin1String("Interface"), Qt::CaseInsensitive) == 0;
        if (sameText(name, "Interface 0") && !d->hasInterfaceTemplate && !isInterfacePage) {
            // Keeps the enclosing element, not the child. The replay walks that element again, and
            // because the flag is now set, "Interface 0" passes this test and is built like any
            // other subcategory, under the real interface's title. The flag must therefore stay
            // set between bindings.
            d->interfaceTemplate = element;
            d->interfaceBox = box;
            d->interfaceItem = parentItem;
            d->interfaceTemplateLevel = level;
            d->hasInterfaceTemplate = true;
            continue;
        }
        if (sameText(name, "ATM Interface 0") && !d->hasAtmInterfaceTemplate
            && d->componentKey.compare(QLatin1String("ATMInterface"), Qt::CaseInsensitive) != 0) {
            d->atmInterfaceTemplate = element;
            d->atmInterfaceBox = box;
            d->interfaceItem = parentItem;
            d->atmInterfaceTemplateLevel = level;
            d->hasAtmInterfaceTemplate = true;
            continue;
        }
        if (sameText(name, "Neighbour 0") && !d->hasNeighbourTemplate) {
            // Works like the interface template: the enclosing element is kept and the flag lets
            // the child through on replay.
            d->neighbourTemplate = element;
            d->neighbourBox = box;
            d->neighbourItem = parentItem;
            d->neighbourTemplateLevel = level;
            d->hasNeighbourTemplate = true;
            continue;
        }
        if (sameText(name, "Port 0") && !d->hasPortTemplate) {
            // The same scheme for ports, replayed by buildSwitchPortPages.
            d->portTemplate = element;
            d->portBox = box;
            d->portItem = parentItem;
            d->portTemplateLevel = level;
            d->hasPortTemplate = true;
            continue;
        }
        const bool nodeFault = sameText(name, "Node Fault 0");
        const bool interfaceFault = sameText(name, "Interface Fault 0");
        // Here the child itself is kept, since its variables are repeated per fault. The page is
        // hung into the tree empty. An interface fault counts only on the page of an interface;
        // inside a node it is handled below.
        if ((nodeFault || (interfaceFault && isInterfacePage)) && !d->hasFaultTemplate) {
            d->faultTemplate = child;
            d->faultPage = new SSDCustomScrollArea;
            d->faultPage->setDomNode(child);
            d->faultTree = parentItem ? qobject_cast<SSDCustomTreeWidgetPropEditor *>(parentItem->treeWidget()) : nullptr;
            if (d->faultTree && parentItem)
                d->faultTree->addPage(parentItem, d->faultPage);
            d->hasFaultTemplate = true;
            continue;
        }
        if (interfaceFault && !isInterfacePage) {
            // Met only inside an interface page; each interface gets its own
            // fault page.
            if (d->buildingInterface) {
                // A new page for each replay; the flag tells buildInterfacePages that the current
                // interface has one to fill.
                d->interfaceFaultTemplate = child;
                d->interfaceFaultPage = new SSDCustomScrollArea;
                d->interfaceFaultPage->setDomNode(child);
                d->hasInterfaceFaultPage = true;
            }
            continue;
        }
        if (sameText(name, "Background Traffic 0") && !d->hasBgTrafficTemplate) {
            // Like the node faults, the child serves as pattern and the page enters the tree
            // without contents.
            d->bgTrafficTemplate = child;
            d->bgTrafficPage = new SSDCustomScrollArea;
            d->bgTrafficPage->setDomNode(child);
            if (parentItem)
                if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(parentItem->treeWidget()))
                    tree->addPage(parentItem, d->bgTrafficPage);
            d->hasBgTrafficTemplate = true;
            continue;
        }

        QString title = name;
        // On replay the node at the template's level gets the real name, so "Interface 0" becomes
        // "Interface 2" for the interface with index 2. Deeper interface nodes, such as "Faults",
        // keep their catalogue names, and buildInterfacePages finds them by these.
        if (d->buildingInterface && (level == d->interfaceTemplateLevel || level == d->atmInterfaceTemplateLevel))
            title = d->interfaceTitle;
        else if (d->buildingNeighbour)
            title = d->neighbourTitle;
        else if (d->buildingPort && level == d->portTemplateLevel)
            title = d->portTitle;

        QTreeWidgetItem *item = nullptr;
        if (level == 1) {
            SSDCustomTreeWidgetPropEditor *tree = box->treeWidget();
            if (!tree)
                tree = newTree(box);
            item = new QTreeWidgetItem(tree, {title});
        } else if (parentItem) {
            // Below the first level a node needs a parent; without one the subcategory is left
            // out.
            item = new QTreeWidgetItem(parentItem, {title});
        } else {
            continue;
        }
        if (c.hasAttribute(kHelp))
            item->setToolTip(0, c.attribute(kHelp));
        buildSubcategoryTree(child, box, item, level + 1);
    }
    // Taken off again so that a sibling branch may refer to the same category. After the append
    // there is no early return, which keeps the list balanced.
    d->expanding.removeLast();
}

// Replays the interface templates for the bound element. Ordinary and ATM interfaces have separate
// templates and tabs, and each half skips the interfaces of the other kind.
void SSDPropertyDialogWidget::buildInterfacePages()
{
    auto *node = qobject_cast<SAbstractPoint *>(d->boundComponent.data());
    if (d->hasInterfaceTemplate) {
        d->currentGroupBox = d->interfaceBox;
        const QString key = d->boundComponent ? d->boundComponent->propertyType() : QString();
        if (node && d->interfaceBox
            && (sameText(key, "Device") || sameText(key, "Switch") || sameText(key, "ATM"))) {
            QList<SInterface *> interfaces;
            node->collectInterfaces(interfaces);
            // Pages of the previous binding go first, or they would pile up with each element.
            if (SSDCustomTreeWidgetPropEditor *tree = d->interfaceBox->treeWidget())
                tree->clearPages();
            // The tab starts disabled and is enabled by the first interface that qualifies, so an
            // element without one shows it greyed out.
            d->tabWidget->setTabEnabledForPage(d->interfaceBox, false);
            for (SInterface *interface : std::as_const(interfaces)) {
                if (!interface || interface->isAtmInterface())
                    continue;
                d->tabWidget->setTabEnabledForPage(d->interfaceBox, true);
                d->buildingInterface = true;
                d->currentInterface = interface;
                d->interfaceTitle = QStringLiteral("Interface %1").arg(interface->index());
                // Reset for each interface, so that a fault page is filled only if this replay
                // made it.
                d->hasInterfaceFaultPage = false;
                buildSubcategoryTree(d->interfaceTemplate, d->interfaceBox, d->interfaceItem,
                                     d->interfaceTemplateLevel);
                // Has to be off before the faults below, because createVariable tests it ahead of
                // the fault flag and would file fault variables under the interface.
                d->buildingInterface = false;

                SSDCustomTreeWidgetPropEditor *tree = d->interfaceBox->treeWidget();
                QTreeWidgetItem *interfaceItem = nullptr;
                if (tree) {
                    const auto found = tree->findItems(d->interfaceTitle, Qt::MatchExactly | Qt::MatchRecursive);
                    // Gives null when no item bears the title.
                    interfaceItem = found.value(0);
                }
                if (interfaceItem && d->interfaceFaultPage) {
                    // The fault page belongs to the "Faults" node directly below the interface's
                    // own node.
                    for (int i = 0; i < interfaceItem->childCount(); ++i) {
                        if (interfaceItem->child(i)->text(0) == QLatin1String("Faults")) {
                            tree->addPage(interfaceItem->child(i), d->interfaceFaultPage);
                            break;
                        }
                    }
                }
                if (d->hasInterfaceFaultPage && d->interfaceFaultPage) {
                    auto *list = new SSDCustomListWidget;
                    list->setOwnerDialog(d->owner.data());
                    list->setComponent(interface);
                    list->setupUi(SSDCustomListWidget::Faults);
                    d->interfaceFaultPage->widget()->layout()->addWidget(list);
                    list->setPageArea(d->interfaceFaultPage);
                    // An earlier backup is discarded before the new one is taken, and the
                    // interface is noted so that the page knows whose faults were backed up.
                    interface->discardFaultBackup();
                    interface->backupFaults();
                    d->interfaceFaultBaselines.append(interface);
                    const QList<SFaults *> faults = interface->faults();
                    for (int number = 0; number < faults.size(); ++number) {
                        // Cleared for each fault, so the list ends up with the variables of the
                        // last one. Numbering starts at 0: two faults are titled "Fault 0" and
                        // "Fault 1".
                        d->faultsVariableList.clear();
                        d->buildingFault = true;
                        d->currentFault = faults.at(number);
                        const QString title = QStringLiteral("Fault %1").arg(number);
                        auto *entry = new SSDCustomListWidgetItemPropEditor(title);
                        entry->setEntry(faults.at(number));
                        auto *table = new SSDCustomTableWidgetPropEditor;
                        table->setTitle(title + QStringLiteral(" Properties"));
                        table->setOwnerDialog(d->owner.data());
                        table->setDomNode(d->interfaceFaultTemplate);
                        entry->addWidget(d->interfaceFaultPage);
                        entry->addWidget(table);
                        entry->setShowTable(true);
                        for (QDomNode child = d->interfaceFaultTemplate.firstChild(); !child.isNull();
                             child = child.nextSibling())
                            if (isTag(child, kVariable))
                                createVariable(child, table, nullptr, nullptr, 0, false);
                        list->addItem(entry);
                        // Off again before the next fault or interface is prepared; left on, it
                        // could misdirect later variables.
                        d->buildingFault = false;
                        // The table lives on the fault page, shown while its
                        // entry is selected.
                        table->setParent(d->interfaceFaultPage->widget());
                        table->hide();
                        // Carries no build order from here, so catalogue tables made later are
                        // still placed ahead of it.
                        d->tableWidgetList.append(table);
                    }
                    d->currentFault = nullptr;
                }
            }
        }
        d->currentInterface = nullptr;
    }
    if (d->hasAtmInterfaceTemplate) {
        d->currentGroupBox = d->atmInterfaceBox;
        if (node && d->atmInterfaceBox && d->boundComponent
            && sameText(d->boundComponent->propertyType(), "ATM")) {
            QList<SInterface *> interfaces;
            node->collectInterfaces(interfaces);
            if (SSDCustomTreeWidgetPropEditor *tree = d->atmInterfaceBox->treeWidget())
                tree->clearPages();
            // Drops entries whose table has been destroyed, before the tables of this binding are
            // added.
            d->tableWidgetList.removeAll(QPointer<SSDCustomTableWidgetPropEditor>());
            d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, false);
            for (SInterface *interface : std::as_const(interfaces)) {
                if (!interface || !interface->isAtmInterface())
                    continue;
                d->tabWidget->setTabEnabledForPage(d->atmInterfaceBox, true);
                // The same replay as for ordinary interfaces, with the ATM template, and without
                // building fault entries.
                d->buildingInterface = true;
                d->currentInterface = interface;
                d->interfaceTitle = QStringLiteral("ATM Interface %1").arg(interface->index());
                buildSubcategoryTree(d->atmInterfaceTemplate, d->atmInterfaceBox, d->interfaceItem,
                                     d->atmInterfaceTemplateLevel);
                d->buildingInterface = false;
            }
        }
        d->currentInterface = nullptr;
    }
}

// Replays the neighbour template for each BGP neighbour of a bound Device or ATM node, then adds
// the rows for the networks. Other elements leave the page as it is.
void SSDPropertyDialogWidget::buildNeighbourPages()
{
    if (!d->hasNeighbourTemplate)
        return;
    d->currentGroupBox = d->neighbourBox;
    if (!d->boundComponent
        || !(sameText(d->boundComponent->propertyType(), "Device") || sameText(d->boundComponent->propertyType(), "ATM")))
        return;
    auto *node = qobject_cast<SNode3D *>(d->boundComponent.data());
    if (!node)
        return;
    const QList<QPointer<SBgpNeighbor>> neighbours = node->bgpNeighbors();
    // The items of the previous binding are detached from the tree and deleted; takeChildren alone
    // would leave them to the caller.
    if (d->neighbourItem)
        qDeleteAll(d->neighbourItem->takeChildren());
    for (const auto &neighbour : neighbours) {
        if (!neighbour)
            continue;
        d->buildingNeighbour = true;
        d->currentNeighbour = neighbour.data();
        d->neighbourTitle = QStringLiteral("Speaker ID %1").arg(neighbour->peerId());
        buildSubcategoryTree(d->neighbourTemplate, d->neighbourBox, d->neighbourItem, d->neighbourTemplateLevel);
        // Off before the network rows are made, so that those are filed by key for the element and
        // not under the last neighbour.
        d->buildingNeighbour = false;
    }
    d->currentNeighbour = nullptr;
    // The networks of the node's hierarchy and of its own links, each once,
    // without the scenario's hidden point-to-point network.
    QStringList networks;
    node->candidateNetworks(networks);
    buildNetworkAddressRows(networks, node->excludedNetworks());
}

void SSDPropertyDialogWidget::buildNetworkAddressRows(const QStringList &networks, const QStringList &notAdvertised)
{
    if (!d->networkAddressItem || !d->hasNetworkAddressTemplate)
        return;
    SSDCustomTableWidgetPropEditor *table = nullptr;
    for (const QString &network : networks) {
        // Made with the first network, so an element without networks gets no empty page.
        if (!table) {
            const QDomNode description = d->networkAddressTemplate.parentNode();
            auto *page = new SSDCustomScrollArea;
            page->setDomNode(description);
            table = newTable(d->networkAddressItem->text(0), description);
            table->setKeyRowsMode();
            page->addTable(table);
            d->networkAddressPage = page;
            if (auto *tree = qobject_cast<SSDCustomTreeWidgetPropEditor *>(d->networkAddressItem->treeWidget()))
                tree->addPage(d->networkAddressItem, page);
        }
        // No building flag is set here, so the variable joins the general key table. That is why
        // dropNetworkAddressRows has to take it out again before the next binding.
        SVariable *variable = createVariable(d->networkAddressTemplate, table, nullptr, nullptr, 0, false);
        if (!variable)
            continue;
        d->networkAddressVariables.append(variable);
        // All rows share one key and differ by index. The variable has already been added to the
        // table, so the third row sees a size of 3 and gets index 2.
        variable->setArrayIndex(int(table->variables()->size()) - 1);
        // The value is the network followed by a blank and a flag: a network N1 on the excluded
        // list gives "N1 False", any other "N1 True".
        variable->setValue(network + (notAdvertised.contains(network) ? QStringLiteral(" False")
                                                                      : QStringLiteral(" True")));
    }
}

// Replays the port template for each port of a bound switch; the tab stays disabled if there are
// none.
void SSDPropertyDialogWidget::buildSwitchPortPages()
{
    if (!d->hasPortTemplate)
        return;
    d->currentGroupBox = d->portBox;
    if (!d->boundComponent || !sameText(d->boundComponent->propertyType(), "Switch") || !d->portBox)
        return;
    const QList<SAbstractComponent *> ports = switchPorts(d->boundComponent.data());
    if (SSDCustomTreeWidgetPropEditor *tree = d->portBox->treeWidget())
        tree->clearPages();
    d->tabWidget->setTabEnabledForPage(d->portBox, false);
    for (SAbstractComponent *port : ports) {
        // Starts afresh for each port, so afterwards the list describes the last port alone.
        d->switchPortVariableList.clear();
        d->tabWidget->setTabEnabledForPage(d->portBox, true);
        d->buildingPort = true;
        d->currentPort = port;
        QString identifier;
        port->getVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), 0, identifier);
        // Passing through a number tidies the title: an identifier "007" reads "Port 7", and text
        // that is no number "Port 0".
        d->portTitle = QStringLiteral("Port %1").arg(identifier.toLongLong());
        buildSubcategoryTree(d->portTemplate, d->portBox, d->portItem, d->portTemplateLevel);
        d->buildingPort = false;
    }
    d->currentPort = nullptr;
}

void SSDPropertyDialogWidget::dropNetworkAddressRows()
{
    // Rows of the previous binding leave the key table and the registry, so
    // that rebinding does not grow either.
    for (const auto &variable : std::as_const(d->networkAddressVariables)) {
        if (!variable)
            continue;
        // Has to come before the deletion, since it reads the variable's key and the key table
        // holds bare pointers.
        removeVariable(variable.data());
        delete variable.data();
    }
    d->networkAddressVariables.clear();
    // The pointer may be null when no rows were made; deleting null does nothing.
    delete d->networkAddressPage.data();
}

void SSDPropertyDialogWidget::dropSubComponentVariables()
{
    // Every list with bare pointers to these variables is emptied before the first one is deleted.
    // The loop runs over a copy of guarded pointers, so a variable that has already gone along
    // with another reads as null and is not deleted twice.
    d->componentKeyHash.clear();
    const QList<QPointer<SVariable>> doomed = d->subComponentVariables;
    d->subComponentVariables.clear();
    d->faultsVariableList.clear();
    d->bgTrafficVariableList.clear();
    d->switchPortVariableList.clear();
    for (const auto &variable : doomed)
        delete variable.data();
}

// Finds the value that holds for a component when it may be inherited. The first hit wins: a
// staged edit, the component's own entry, for an interface its connected subnet and then its node,
// the scenario's global settings, and last the catalogue default. With "10" on the subnet and "20"
// on the node, an interface without an entry gets "10".
QString SSDPropertyDialogWidget::effectiveValue(SVariable *variable, SAbstractComponent *component)
{
    // A staged value counts only if it is not empty. It is looked up by index and key before the
    // component is examined, so it also applies when the component is null.
    if (variable && d->arrayIndexChanged)
        if (const SSDChangedValue *staged = std::as_const(d->stagedValues).find(variable->arrayIndex(), variable->key());
            staged && !staged->value.isEmpty())
            return staged->value;
    if (!variable || !component)
        return {};
    const QString key = variable->key();
    int index = variable->arrayIndex();
    auto *group = component->type() == SComponentKind::NodeGroup ? qobject_cast<SGroupData *>(component) : nullptr;
    // A node group stores its entries under its own group index instead of the array index of the
    // variable.
    if (group)
        index = group->groupIndex();
    // A stored server list may name nodes deleted since, wherever along the
    // inheritance it was stored: every found value is corrected the same way.
    QString value;
    auto corrected = [&]() {
        correctNodeList(component, variable, value, true);
        return value;
    };
    if (component->getVariable(key, index, value))
        return corrected();
    QString interfaceDefault;
    if (component->type() == SComponentKind::Interface) {
        if (auto *interface = qobject_cast<SInterface *>(component)) {
            if (SAbstractComponent *subnet = interface->connectedElement())
                if (subnet->getVariable(key, index, value))
                    return corrected();
            if (SAbstractPoint *owner = interface->node())
                if (owner->getVariable(key, index, value))
                    return corrected();
        }
        // Kept for later, because global settings still come before it. Returned below, it goes
        // through the node list correction, unlike the plain default at the end.
        interfaceDefault = variable->attribute(kDefault);
    }
    // Groups do not fall back on the global settings; without an entry they show the catalogue
    // default.
    if (component->type() != SComponentKind::NodeGroup)
        if (S3DVisualizerScenario *scenario = component->lookupScenario())
            if (SConfigGlobal *global = scenario->configGlobal())
                if (global->getVariable(key, variable->arrayIndex(), value))
                    return corrected();
    if (!interfaceDefault.isEmpty()) {
        value = interfaceDefault;
        return corrected();
    }
    return variable->attribute(kDefault);
}

// Links variables and options to those named in their conditions. Call it when the catalogue
// variables exist: it walks the key table once, and variables filed later, or under a
// sub-component, are not picked up by it.
void SSDPropertyDialogWidget::registerDependents()
{
    // Once per page: a second registration would file every dependent twice.
    if (d->dependentsRegistered)
        return;
    d->dependentsRegistered = true;
    for (auto it = d->variablesByKey.cbegin(); it != d->variablesByKey.cend(); ++it) {
        for (SVariable *variable : it.value()) {
            if (variable->hasRequires())
                variable->registerRequiresDependents();
            if (const QList<SVariableOption *> *options = variable->options())
                for (SVariableOption *option : *options)
                    if (option->hasRequires)
                        option->registerRequiresDependents();
        }
    }
}

QWidget *SSDPropertyDialogWidget::owner() const { return d->owner.data(); }
QString SSDPropertyDialogWidget::componentKey() const { return d->componentKey; }
QString SSDPropertyDialogWidget::categoryName() const { return d->categoryName; }
QString SSDPropertyDialogWidget::displayName() const { return d->displayName; }
QString SSDPropertyDialogWidget::helpTopic() const { return d->helpTopic; }
bool SSDPropertyDialogWidget::isHostCategory() const { return d->hostCategory; }
bool SSDPropertyDialogWidget::isSingleHost() const { return d->singleHost; }
bool SSDPropertyDialogWidget::isLoopbackEnabled() const { return d->loopbackEnabled; }
bool SSDPropertyDialogWidget::groupEditor() const { return d->groupEditor; }
// Null if there is no group list. The page keeps ownership, so callers must not delete it.
const QList<SAbstractComponent *> *SSDPropertyDialogWidget::groupCompList() const { return d->groupCompList; }
SAbstractComponent *SSDPropertyDialogWidget::boundComponent() const { return d->boundComponent.data(); }
SSDCustomTabWidget *SSDPropertyDialogWidget::tabWidget() const { return d->tabWidget; }
const SSDPropertyDialogWidget::KeyTable &SSDPropertyDialogWidget::variablesByKey() const { return d->variablesByKey; }

// Changes when a key appears in or vanishes from the key table, not when a further variable joins
// a known key. Something derived from the set of keys can be kept as long as this number is the
// same.
quint64 SSDPropertyDialogWidget::keySetGeneration() const { return d->keySetGeneration; }

// One counter serves all pages and starts at 1, so a number handed to one page is not handed to
// another.
quint64 SSDPropertyDialogWidget::nextKeySetGeneration()
{
    static quint64 last = 0;
    return ++last;
}

// The first variable of a key creates the entry and renews the generation; the following ones are
// appended in the order they are made.
void SSDPropertyDialogWidget::fileUnderKey(const QString &key, SVariable *variable)
{
    auto it = d->variablesByKey.find(key);
    if (it == d->variablesByKey.end()) {
        it = d->variablesByKey.insert(key, {});
        d->keySetGeneration = nextKeySetGeneration();
    }
    it->append(variable);
}

// Null for an unknown key. The list belongs to the key table and must not be held while variables
// are added or removed.
const QList<SVariable *> *SSDPropertyDialogWidget::variablesOfKey(const QString &key) const
{
    const auto it = d->variablesByKey.constFind(key);
    return it == d->variablesByKey.cend() ? nullptr : &it.value();
}

// Null when nothing is filed for the component. The table it points to goes away when
// dropSubComponentVariables runs.
const SSDPropertyDialogWidget::KeyTable *SSDPropertyDialogWidget::subComponentVariables(SAbstractComponent *component) const
{
    const auto it = d->componentKeyHash.constFind(component);
    return it == d->componentKeyHash.cend() ? nullptr : &it.value();
}

const QList<QPointer<SSDCustomTableWidgetPropEditor>> &SSDPropertyDialogWidget::tableWidgetList() const
{
    // Tables still put off are made first, so that callers see the complete list in catalogue
    // order. Entries are guarded pointers and may be null.
    ensureAllTables();
    return d->tableWidgetList;
}

const QList<SVariable *> &SSDPropertyDialogWidget::hostVariables() const { return d->hostVariableList; }
// For interface faults this covers the entry built last, because the list is cleared before each
// one.
const QList<SVariable *> &SSDPropertyDialogWidget::faultsVariableList() const { return d->faultsVariableList; }
const QList<SVariable *> &SSDPropertyDialogWidget::switchPortVariableList() const { return d->switchPortVariableList; }
