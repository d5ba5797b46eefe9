// The "Modified Parameters" overview: what differs from the catalogue
// defaults, and a way to each parameter's dialog.

#include "PropertyDialog/Dialog/SScenarioOverview.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The runner is made on first use, so setRunner works however early it is called. It is empty
// until then, and runModal falls back to exec.
SScenarioOverview::Runner &runner()
{
    static SScenarioOverview::Runner r;
    return r;
}

// The order must match the cases of SScenarioOverviewRow::text, and the number of entries must
// match kColumns, which bounds the index into this array.
const char *const kHeaders[] = {"Component", "Property", "Command Line Parameter", "Current Value",
                                "Default Value"};
constexpr int kColumns = 5;
constexpr int kMaxSortKeys = 5;

// Reads one file's defaults into out, keeping them only when the whole file
// parses.
void readFile(const QString &path, SScenarioOverview::Defaults &out)
{
    // A file that cannot be opened is passed over, so its parameters simply have no default from
    // it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader reader(&file);
    SScenarioOverview::readDefaults(reader, out);
}

// Each file in the folder is tried whatever its extension, hidden ones too; one that is not
// well-formed XML adds nothing. For a key found in two files, the one read later wins.
void readFolder(const QString &folder, SScenarioOverview::Defaults &out)
{
    QDir dir(folder);
    // Name order ignoring case, whatever the file system lists first: a key
    // defined twice must resolve the same way on every machine.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries)
        readFile(entry.absoluteFilePath(), out);
}

} // namespace

// ---- row ------------------------------------------------------------------------------

const QString &SScenarioOverviewRow::text(int column) const
{
    switch (column) {
    case 0:
        return componentText;
    case 1:
        return property;
    case 2:
        return commandLineParameter;
    case 3:
        return currentValue;
    case 4:
        return defaultValue;
    // The result is a reference, so an unknown column needs a string that outlives the call.
    default: {
        static const QString none;
        return none;
    }
    }
}

// ---- model ----------------------------------------------------------------------------

SScenarioOverviewModel::SScenarioOverviewModel(SScenarioOverview *dialog)
    : QAbstractTableModel(dialog), m_dialog(dialog)
{
}

// A valid parent would be a cell, and cells of a flat table have no children. The rows belong to
// the dialog; the model only reads them.
int SScenarioOverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_dialog->rows().size());
}

int SScenarioOverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant SScenarioOverviewModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const auto &rows = m_dialog->rows();
    // The dialog replaces its rows as a whole, so an index made earlier can point past the end of
    // a shorter list.
    if (index.row() < 0 || size_t(index.row()) >= rows.size() || index.column() < 0 || index.column() >= kColumns)
        return QVariant();
    return rows[size_t(index.row())].text(index.column());
}

QVariant SScenarioOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QVariant(QString::fromLatin1(kHeaders[section])) : QVariant();
    // The row header counts positions from 1, so the numbers stay in place when the rows are
    // sorted.
    return QString::number(section + 1);
}

Qt::ItemFlags SScenarioOverviewModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// The view calls this on a header click. The dialog does the sorting because it owns the rows and
// the key history, and it calls refresh afterwards.
void SScenarioOverviewModel::sort(int column, Qt::SortOrder order)
{
    m_dialog->sortRows(column, order);
}

void SScenarioOverviewModel::refresh()
{
    // The rows were rebuilt or reordered under the view: an index kept from
    // before (the selection's) would now name another row, or none.
    const QModelIndexList kept = persistentIndexList();
    if (!kept.isEmpty())
        changePersistentIndexList(kept, QModelIndexList(kept.size()));
    // With no rows, as during the sort in the dialog's constructor, there is no valid cell range
    // to report.
    const int last = rowCount() - 1;
    if (last >= 0)
        emit dataChanged(index(0, 0), index(last, 1));
    emit layoutChanged();
}

// ---- dialog ---------------------------------------------------------------------------

QList<int> &SScenarioOverview::sortKeys()
{
    // Shared by all overviews of the process, so earlier sort choices still break ties in the next
    // one that is opened.
    static QList<int> keys;
    return keys;
}

void SScenarioOverview::setRunner(Runner r)
{
    runner() = std::move(r);
}

int SScenarioOverview::runModal(QDialog *dialog)
{
    // Both the overview and the property dialogs opened from it come through here, so a runner
    // that is set replaces exec for both.
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

SScenarioOverview::SScenarioOverview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SScenarioOverview"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView_overview"));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setToolTip(QStringLiteral("Double click a row to modify its value."));
    m_table->setWhatsThis(QStringLiteral("Double click a row to modify its value."));
    grid->addWidget(m_table, 0, 0, 1, 2);
    grid->addItem(new QSpacerItem(451, 25, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("pushButton_close"));
    m_closeButton->setToolTip(QStringLiteral("Closes the window"));
    m_closeButton->setWhatsThis(QStringLiteral("Closes the window"));
    grid->addWidget(m_closeButton, 1, 1);
    setWindowTitle(QStringLiteral("Modified Parameters"));
    resize(700, 400);
    // This connects the on_tableView_overview_doubleClicked and on_pushButton_close_clicked slots
    // by the object names of the children. It must come after the names are set, and renaming a
    // child breaks its slot.
    QMetaObject::connectSlotsByName(this);

    // Component becomes the last tie-breaker. The model must exist before sorting is enabled
    // below, because that sort ends in m_model->refresh().
    sortKeys().append(0);
    m_model = new SScenarioOverviewModel(this);
    m_table->setModel(m_model);
    // The first width is only a start: buildRows sets that column again according to the number of
    // rows.
    const int widths[kColumns] = {110, 120, 180, 110, 110};
    for (int column = 0; column < kColumns; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Enabling sorting sorts at once by the indicator: ascending by
    // component, whatever the header's own default.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME")
                        + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
}

SScenarioOverview::~SScenarioOverview() = default;

// Forgets the row remembered from an earlier run, then builds the rows afresh, so one dialog
// object can be run more than once.
int SScenarioOverview::run()
{
    m_hasRemembered = false;
    m_remembered = SScenarioOverviewRow();
    buildRows();
    return runModal(this);
}

bool SScenarioOverview::readDefaults(QXmlStreamReader &reader, Defaults &out)
{
    // Collected apart: a file that breaks off half way adds nothing.
    QList<std::pair<QString, Default>> found;
    // atEnd is also true after a parse error, so a broken file ends the loop and is told apart by
    // hasError below.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Variables count at any depth of the document; the elements around them are not looked
        // at.
        if (reader.qualifiedName() != QLatin1String("variable"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // A missing attribute becomes an empty string. An empty name later makes addRows skip the
        // parameter, and an empty unit limits the comparison to the plain text.
        found.append({attributes.value(QLatin1String("key")).toString(),
                      Default{attributes.value(QLatin1String("name")).toString(),
                              attributes.value(QLatin1String("default")).toString(),
                              attributes.value(QLatin1String("unit")).toString()}});
    }
    if (reader.hasError())
        return false;
    // insert replaces an earlier value, so the last definition wins, both within a file and across
    // files.
    for (auto &entry : found)
        out.insert(entry.first, std::move(entry.second));
    return true;
}

SScenarioOverview::Defaults SScenarioOverview::readCatalogueDefaults(const QString &home)
{
    Defaults out;
    const QString settings = home + QStringLiteral("/gui/settings/");
    // master.xml defines the scenario-level and shared parameters; the
    // component and protocol files come after it so that their own
    // definition of a key wins.
    readFile(settings + QStringLiteral("master.xml"), out);
    readFolder(settings + QStringLiteral("components"), out);
    readFolder(settings + QStringLiteral("protocol_models"), out);
    return out;
}

// The fallback serves both a null element and a type without a name of its own, so callers pass
// the word for the list they are walking.
QString SScenarioOverview::typeName(const SAbstractComponent *element, const QString &fallback)
{
    if (!element)
        return fallback;
    switch (element->type()) {
    case SComponentKind::Satellite:
        return QStringLiteral("Satellite");
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet:
        return QStringLiteral("Subnet");
    case SComponentKind::Link:
        return QStringLiteral("Link");
    case SComponentKind::AtmLink:
        return QStringLiteral("ATM Link");
    default:
        return fallback;
    }
}

// Gathers the rows again from the scenario's present values, in the fixed order scenario, subnets,
// nodes, switches, links, interfaces. It does not sort them; that is left to sortByKeys.
void SScenarioOverview::buildRows()
{
    // The set of shown keys must be emptied along with the rows, or each parameter listed before
    // would be taken for a duplicate and left out.
    m_shown.clear();
    m_rows.clear();
    // The catalogue does not change while the overview is open.
    if (!m_defaultsRead) {
        m_defaults = readCatalogueDefaults(qEnvironmentVariable("KELIO_HOME"));
        m_defaultsRead = true;
    }
    // Without an application or an open scenario the table is left empty, but the width and the
    // model are still brought up to date.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (scenario) {
        // The null element marks these rows as belonging to the scenario itself, which decides the
        // dialog a double click opens.
        if (SConfigGlobal *settings = scenario->configGlobal())
            addRows(settings->variables(), QStringLiteral("Scenario"), nullptr);
        for (SSubnet3D *subnet : scenario->subnets())
            addRows(subnet->variables(),
                    QStringLiteral("%1 %2").arg(typeName(subnet, QStringLiteral("Subnet")), subnet->subnetAddressText()),
                    subnet);
        for (SNode3D *node : scenario->nodes())
            addRows(node->variables(),
                    QStringLiteral("%1 %2").arg(typeName(node, QStringLiteral("Node"))).arg(node->id()), node);
        for (SSwitch3D *sw : scenario->switches())
            addRows(sw->variables(),
                    QStringLiteral("%1 %2").arg(typeName(sw, QStringLiteral("Switch"))).arg(sw->id()), sw);
        // The list can hold links of other types; only these two are shown.
        for (SLink3D *link : scenario->links())
            if (link->type() == SComponentKind::Link || link->type() == SComponentKind::AtmLink)
                addRows(link->variables(),
                        QStringLiteral("%1 %2").arg(typeName(link, QStringLiteral("Link")), link->linkAddressText()),
                        link);
        for (SAbstractComponent *component : scenario->componentsOfType(SComponentKind::Interface))
            if (auto *interface = qobject_cast<SInterface *>(component))
                addRows(interface->variables(),
                        QStringLiteral("%1 %2").arg(typeName(interface, QStringLiteral("Interface")),
                                                    interface->addressText()),
                        interface);
    }
    setFirstColumnWidth();
    m_model->refresh();
}

void SScenarioOverview::setFirstColumnWidth()
{
    // Room for the row numbers the vertical header grows by.
    const size_t count = m_rows.size();
    // The horizontal scroll bar is off, so the columns have to fit the window. The other four take
    // 520, which makes 661 with up to nine rows and 623 from a thousand rows on.
    int width = 103;
    if (count <= 9)
        width = 141;
    else if (count <= 99)
        width = 117;
    else if (count <= 999)
        width = 110;
    m_table->setColumnWidth(0, width);
}

namespace {

// Values the program fills in by itself, which say nothing about what the
// user changed.
bool isAutomaticValue(const QString &keyword, const QString &value, SAbstractComponent *element)
{
    // The name counts as automatic only if it carries the element's own id: "host7" is left out on
    // node 7 but listed on node 8.
    if (keyword == QLatin1String("HOSTNAME"))
        return value == QStringLiteral("host%1").arg(element->id());
    if (keyword == QLatin1String("INTERFACE-NAME"))
        return value == QStringLiteral("Interface%1").arg(element->id());
    if (keyword == QLatin1String("LINK-MAC-PROTOCOL"))
        return value == QLatin1String("None");
    // The IPv4 and IPv6 addresses are separate parameters but share one address text, so the tests
    // below look at what that text holds.
    const bool ipv4 = keyword == QLatin1String("IP-ADDRESS");
    const bool ipv6 = keyword == QLatin1String("IPV6-ADDRESS");
    // A colon marks IPv6. A comma means the text lists more than one address, so it does not count
    // as IPv6 alone.
    auto ipv6Only = [](const QString &text) {
        return text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char(','));
    };
    auto noIpv6 = [](const QString &text) { return !text.contains(QLatin1Char(':')); };
    switch (element->type()) {
    case SComponentKind::Interface: {
        auto *interface = qobject_cast<SInterface *>(element);
        if (!interface || (!ipv4 && !ipv6))
            return false;
        const QString address = interface->addressText();
        // Automatic if the user did not modify the address, or if the text holds only the other
        // family, so that this parameter says nothing about the element. The IPv6 case below
        // mirrors it.
        if (ipv4)
            return !interface->isAddressModified() || ipv6Only(address);
        return !interface->isIpv6AddressModified() || noIpv6(address);
    }
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet: {
        auto *subnet = qobject_cast<SSubnet3D *>(element);
        if (!subnet)
            return false;
        if (keyword == QLatin1String("SUBNET-IP-ADDRESS"))
            return ipv6Only(subnet->subnetAddressText());
        if (keyword == QLatin1String("SUBNET-IP-V6-ADDRESS"))
            return noIpv6(subnet->subnetAddressText());
        return false;
    }
    // Links are judged by the address text alone, with no test for a modified address as
    // interfaces have.
    case SComponentKind::Link: {
        auto *link = qobject_cast<SLink3D *>(element);
        if (!link || (!ipv4 && !ipv6))
            return false;
        const QString address = link->linkAddressText();
        return ipv4 ? ipv6Only(address) : noIpv6(address);
    }
    default:
        return false;
    }
}

// A stored "2000000" and a default "2 Mbps" are one value: both are read
// in the base unit before they are compared.
bool sameInUnit(const QString &current, const QString &defaultValue, const QString &unit)
{
    // Without a unit there is no base to convert to, and an empty side is no number, so the text
    // comparison in addRows decides alone.
    if (unit.isEmpty() || current.isEmpty() || defaultValue.isEmpty())
        return false;
    bool currentBad = false;
    bool defaultBad = false;
    const QString a = SSDCustomFixedMultiplierLineEdit::toPlainValue(current, unit, &currentBad);
    const QString b = SSDCustomFixedMultiplierLineEdit::toPlainValue(defaultValue, unit, &defaultBad);
    bool aNumber = false;
    bool bNumber = false;
    const double x = QLocale::c().toDouble(a, &aNumber);
    const double y = QLocale::c().toDouble(b, &bNumber);
    // The numbers count as equal only if both sides converted and parsed. A failed conversion
    // yields false, so the parameter is listed and not hidden.
    return aNumber && bNumber && !currentBad && !defaultBad && x == y;
}

} // namespace

// Turns the entries of one component into rows, keeping those that differ from the catalogue. The
// entries must not be null. `element` is null for the scenario's own settings, which therefore
// skip the test for automatic values.
void SScenarioOverview::addRows(const QList<SModVariableEntry *> &entries, const QString &componentText,
                                SAbstractComponent *element)
{
    for (const SModVariableEntry *entry : entries) {
        // The look-up uses the bare keyword, so all indices of an array parameter share one
        // default.
        const auto found = m_defaults.constFind(entry->keyword);
        // Not in the catalogue: nothing to compare against.
        if (found == m_defaults.constEnd() || found->name.isEmpty())
            continue;
        SScenarioOverviewRow row;
        row.componentText = componentText;
        // Index 0 is shown without brackets, so the first array element looks like a plain
        // parameter and the next one ends in "[1]".
        row.commandLineParameter = entry->index != 0
                                       ? QStringLiteral("%1[%2]").arg(entry->keyword).arg(entry->index)
                                       : entry->keyword;
        row.property = found->name;
        row.currentValue = entry->value;
        // A bracketed default is emptied before the comparison, so a value that is set counts as
        // changed and the Default Value column stays blank.
        row.defaultValue = found->defaultValue;
        // Placeholders stand for a value the program makes up.
        if (row.commandLineParameter == QLatin1String("HOSTNAME")
            || (row.defaultValue.startsWith(QLatin1Char('[')) && row.defaultValue.endsWith(QLatin1Char(']'))))
            row.defaultValue.clear();
        if (element && isAutomaticValue(entry->keyword, row.currentValue, element))
            continue;
        if (row.currentValue == row.defaultValue || sameInUnit(row.currentValue, row.defaultValue, found->unit))
            continue;
        // For example "Node 3|HOSTNAME". The first entry with this key wins. resortAndReselect
        // finds a row by the same two texts, so they must not occur twice.
        QString shownKey = row.componentText + QLatin1Char('|') + row.commandLineParameter;
        if (m_shown.contains(shownKey))
            continue;
        m_shown.insert(std::move(shownKey));
        row.element = element;
        // Kept apart from the pointer so that a row whose element has since gone is not mistaken
        // for a scenario row.
        row.hasElement = element != nullptr;
        m_rows.push_back(std::move(row));
    }
}

void SScenarioOverview::sortRows(int column, Qt::SortOrder order)
{
    QList<int> &keys = sortKeys();
    // The newest column goes in front and the older ones break ties. With keys 0, 0 a click on
    // column 3 gives 3, 0, 0: by current value, then by component. A column listed twice does no
    // harm, since its second comparison is equal again.
    keys.prepend(column);
    // Constructions append a key each; a sort brings the list back to five.
    while (keys.size() > kMaxSortKeys)
        keys.removeLast();
    m_sortOrder = order;
    sortByKeys();
    m_model->refresh();
}

void SScenarioOverview::sortByKeys()
{
    const QList<int> &keys = sortKeys();
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // One direction applies to all keys. The sort is stable, so rows equal in all of them keep
    // their order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&keys, descending](const SScenarioOverviewRow &a, const SScenarioOverviewRow &b) {
                         for (int key : keys) {
                             const int c = QString::compare(a.text(key), b.text(key), Qt::CaseSensitive);
                             if (c != 0)
                                 return descending ? c > 0 : c < 0;
                         }
                         // Equal rows must compare as false both ways; std::stable_sort requires a
                         // strict ordering.
                         return false;
                     });
}

// Brings back the sort order after buildRows and then the selection, in that order, because the
// row number is only right once the rows are sorted.
void SScenarioOverview::resortAndReselect()
{
    sortByKeys();
    m_model->refresh();
    if (!m_hasRemembered)
        return;
    // The row is sought by its texts because its position may have changed. If its value is now
    // the default the row is gone, and nothing is selected.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const SScenarioOverviewRow &row = m_rows[i];
        if (row.commandLineParameter == m_remembered.commandLineParameter
            && row.componentText == m_remembered.componentText) {
            m_table->selectRow(int(i));
            return;
        }
    }
}

// Opens the dialog that owns the clicked parameter, then rebuilds the table, since any number of
// values may have changed there.
void SScenarioOverview::on_tableView_overview_doubleClicked(const QModelIndex &index)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // Without a valid index the table's current row is used; if there is none either, the row is
    // -1 and nothing happens.
    const int current = index.isValid() ? index.row() : m_table->currentIndex().row();
    if (!scenario || current < 0 || size_t(current) >= m_rows.size())
        return;
    // A copy, because m_rows can be replaced and a reference into it would then dangle.
    const SScenarioOverviewRow row = m_rows[size_t(current)];
    SSDPropertyDialog *dialog = nullptr;
    if (row.hasElement) {
        // The element went since the rows were built: there is nothing to open.
        if (!row.element)
            return;
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(row.element);
    } else {
        // One dialog serves the scenario level, so it is bound to the current scenario's settings
        // before it is shown.
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
        if (dialog)
            dialog->setComponent(scenario->configGlobal());
    }
    if (!dialog)
        return;
    // Remembered before the rows are rebuilt, so that resortAndReselect can find the same
    // parameter again.
    m_remembered = row;
    m_hasRemembered = true;
    // Takes the user to the clicked parameter; the search uses the catalogue's display name, not
    // the keyword.
    dialog->page()->searchParameter(row.property);
    runModal(dialog);
    // The rebuild happens however the dialog was closed. It leaves the rows in gathering order, so
    // the sort has to follow.
    buildRows();
    resortAndReselect();
}

void SScenarioOverview::on_pushButton_close_clicked()
{
    accept();
}
