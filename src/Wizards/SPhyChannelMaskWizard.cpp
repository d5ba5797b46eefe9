/*
 * Edits a list of PHY channel names through a table of check boxes, and converts between index
 * lists and name lists without building any widgets. Channel count, names and frequencies come
 * from the scenario-level settings in m_settings; without settings a single channel, channel0, is
 * assumed. In the dialog a tick rebuilds the pending list, and Apply or OK copies it to the result
 * list unless it is empty. A channel without a stored name goes by a default name made from its
 * index, and the conversions both ways follow that rule.
 */
#include "Wizards/SPhyChannelMaskWizard.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

SPhyChannelMaskWizard::SPhyChannelMaskWizard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("phyChannelMask"));
    setWindowTitle(QStringLiteral("PHY Channel List Editor"));
}

// m_table doubles as the built marker, so later calls return at once. The widget pointers are null
// until then, so code that touches them must come through here first.
void SPhyChannelMaskWizard::ensureForm()
{
    // The writer makes one of these per converted value and never shows
    // it: the form is built only for a dialog that is loaded or shown.
    if (m_table)
        return;
    resize(443, 292);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setToolTip(QStringLiteral("Select or unselect a channel to edit the channel mask"));
    layout->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setToolTip(QStringLiteral("Saves new channel mask."));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setToolTip(QStringLiteral("Saves channel mask and exits."));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setToolTip(QStringLiteral("Exit without changing."));
    buttons->addWidget(m_applyButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    m_applyButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, &SPhyChannelMaskWizard::slotOnOkClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &SPhyChannelMaskWizard::slotOnApplyClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SPhyChannelMaskWizard::slotOnRejectClicked);
}

SPhyChannelMaskWizard::~SPhyChannelMaskWizard() = default;

// Tries the element itself, then its scenario, then the current scenario of an existing
// application; a null element goes straight to the last step. Returns null when no scenario is
// found, which the lookups below tolerate.
SConfigGlobal *SPhyChannelMaskWizard::settingsFor(SAbstractComponent *element)
{
    if (auto *global = qobject_cast<SConfigGlobal *>(element))
        return global;
    if (element) {
        if (S3DVisualizerScenario *scenario = element->lookupScenario())
            return scenario->configGlobal();
    }
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->configGlobal() : nullptr;
}

// Falls back to 1 without settings or a stored count. Text that is not a number converts to 0,
// which leaves no channel below the count.
qint64 SPhyChannelMaskWizard::channelCount() const
{
    QString text;
    if (!m_settings || !m_settings->getVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), 0, text))
        return 1;
    return text.trimmed().toLongLong();
}

// The range test comes before the narrowing to int, so a huge index cannot wrap round to another
// channel's entry. An empty stored name counts as unset: index 3 then gives "channel3".
QString SPhyChannelMaskWizard::channelName(qint64 index) const
{
    QString name;
    if (m_settings && index >= 0 && index <= SModVariableEntry::MaxIndex
        && m_settings->getVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), int(index), name) && !name.isEmpty())
        return name;
    return QStringLiteral("channel%1").arg(index);
}

QMap<qint64, QString> SPhyChannelMaskWizard::namedChannels() const
{
    // Walks the stored names, not the channel count: the count may be huge.
    QMap<qint64, QString> named;
    if (!m_settings)
        return named;
    const qint64 count = channelCount();
    for (const SModVariableEntry *entry : m_settings->variables())
        if (entry && entry->keyword == QLatin1String("PROPAGATION-CHANNEL-NAME") && entry->index >= 0
            && entry->index < count && !entry->value.isEmpty() && !named.contains(entry->index))
            named.insert(entry->index, entry->value);
    return named;
}

// Stored names are matched first, then the default form, which is refused for an index that has a
// stored name: if channel 2 is called "uplink", "channel2" is not a name, as channelName would not
// produce it.
bool SPhyChannelMaskWizard::isChannelName(const QString &name, const QMap<qint64, QString> &named, qint64 count) const
{
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        if (it.value() == name)
            return true;
    // Unnamed channel i goes by "channel" + i (decimal, no sign or zeros).
    if (!name.startsWith(QLatin1String("channel")))
        return false;
    const QString digits = name.mid(7);
    // Refuses "channel07" but accepts "channel7" and "channel0", so that an index has one default
    // spelling.
    if (digits.isEmpty() || (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))))
        return false;
    // isDigit also accepts decimal digits of other scripts; the comparison with '9' leaves just
    // the ASCII ones.
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    bool ok = false;
    const qint64 index = digits.toLongLong(&ok);
    return ok && index < count && !named.contains(index);
}

// Empty text passes the name-list test and yields an empty list. With two unnamed channels "0,2"
// becomes "channel0", because index 2 is neither named nor below the count.
QString SPhyChannelMaskWizard::channelNamesFromIndices(const QString &text)
{
    if (text == QLatin1String("-1"))
        return QString();
    if (!text.isEmpty() && !text.at(0).isDigit())
        return text;
    const qint64 count = channelCount();
    QStringList names;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qint64 index = piece.trimmed().toLongLong();
        QString stored;
        const bool named = m_settings && index <= SModVariableEntry::MaxIndex
            && m_settings->getVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), int(index), stored);
        if (named || index < count)
            names.append(channelName(index));
    }
    return names.join(QLatin1Char(','));
}

// A set collects the indices, so a repeated name counts once, and a name shared by several
// channels yields all of them. With four channels of which 1 is named "A", "channel3,A" gives
// "1,3".
QString SPhyChannelMaskWizard::channelIndicesFromNames(const QString &names)
{
    if (!m_settings)
        m_settings = settingsFor(nullptr);
    const qint64 count = channelCount();
    const QMap<qint64, QString> named = namedChannels();
    QSet<qint64> found;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            if (it.value() == name)
                found.insert(it.key());
        // The empty map limits this call to the default spelling and the range. Stored names were
        // matched just above, and the check below drops an index that has a name of its own.
        if (name.startsWith(QLatin1String("channel")) && isChannelName(name, QMap<qint64, QString>(), count)) {
            const qint64 index = name.mid(7).toLongLong();
            if (!named.contains(index))
                found.insert(index);
        }
    }
    QList<qint64> sorted(found.cbegin(), found.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (qint64 index : std::as_const(sorted))
        out.append(QString::number(index));
    return out.join(QLatin1Char(','));
}

// The settings are chosen first because the conversion and the filter both read them. With two
// unnamed channels "1,5" gives "channel1", while "-1" converts to nothing and so gives "channel0".
// The answer also replaces m_resultList.
QString SPhyChannelMaskWizard::getMaskValue(const QString &keyword, SAbstractComponent *element, const QString &value)
{
    m_settings = settingsFor(element);
    if (keyword.isEmpty())
        return QString();
    QString working = value;
    if (element)
        element->getVariable(keyword, 0, working);
    const QString converted = channelNamesFromIndices(working);
    // Unnamed channels go by "channel" + index here too, so a scenario
    // without channel names keeps its lists.
    const qint64 count = channelCount();
    const QMap<qint64, QString> named = namedChannels();
    QStringList kept;
    for (const QString &piece : converted.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (isChannelName(piece, named, count))
            kept.append(piece);
    m_resultList = kept.isEmpty() ? channelName(0) : kept.join(QLatin1Char(','));
    return m_resultList;
}

// Switches to the current scenario's settings, replacing those given by setSettings. Above the
// table limit the user gets a message and m_channels stays empty, so fillTable leaves the table
// alone.
void SPhyChannelMaskWizard::loadChannels(const QString &mask)
{
    ensureForm();
    m_settings = settingsFor(nullptr);
    m_channels.clear();
    const qint64 count = channelCount();
    if (count > MaxTableChannels) {
        const QString text = QStringLiteral("The scenario has %1 propagation channels; the channel list editor shows at "
                                            "most %2.")
                                 .arg(count)
                                 .arg(MaxTableChannels);
        SMessageBox::critical(this, QStringLiteral("Kelio"), text);
    } else {
        for (qint64 i = 0; i < count; ++i)
            m_channels.insert(int(i), channelName(i));
    }
    // Set here as well as in fillTable, which returns early without channels: the caller then
    // still gets its own list back from resultList().
    m_resultList = mask;
    fillTable(mask);
}

void SPhyChannelMaskWizard::fillTable(const QString &mask)
{
    if (m_channels.isEmpty())
        return;
    m_resultList = mask;
    m_pendingList = mask;
    const QStringList given = mask.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Names are compared as they stand, without trimming. A name that fits no row gives no tick
    // but stays in m_resultList until a later Apply replaces it.
    const QSet<QString> ticked(given.cbegin(), given.cend());
    m_table->clear();
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Channel Index"), QStringLiteral("Channel Name"),
                                        QStringLiteral("Frequency"), QStringLiteral("Enabled?")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 125);
    m_table->setColumnWidth(1, 125);
    m_table->verticalHeader()->hide();
    m_table->setRowCount(int(m_channels.size()));
    int row = 0;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it, ++row) {
        QString frequency;
        if (!m_settings || !m_settings->getVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), it.key(), frequency))
            frequency = QStringLiteral("2400000000");
        const QStringList cells = {QString::number(it.key()), it.value(), frequency};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        }
        auto *box = new QCheckBox(m_table);
        // Ticked before the signal is connected; otherwise filling the table would run
        // slotOnStateChanged on a half-built table, overwriting m_pendingList and enabling Apply.
        box->setChecked(ticked.contains(it.value()));
        connect(box, &QCheckBox::stateChanged, this, &SPhyChannelMaskWizard::slotOnStateChanged);
        m_table->setCellWidget(row, 3, box);
    }
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Rebuilds the list from the rows instead of patching it, which puts the names in index order:
// with "channel2,channel0" loaded, ticking channel 1 gives "channel0,channel1,channel2". Clearing
// the last tick leaves an empty list, which Apply refuses.
void SPhyChannelMaskWizard::slotOnStateChanged(int)
{
    ensureForm();
    QStringList names;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto *box = qobject_cast<QCheckBox *>(m_table->cellWidget(row, 3));
        if (box && box->isChecked() && m_table->item(row, 1))
            names.append(m_table->item(row, 1)->text());
    }
    m_pendingList = names.join(QLatin1Char(','));
    m_applyButton->setEnabled(true);
}

bool SPhyChannelMaskWizard::slotOnApplyClicked()
{
    ensureForm();
    if (!m_pendingList.isEmpty()) {
        m_resultList = m_pendingList;
        m_applyButton->setEnabled(false);
        return true;
    }
    SMessageBox::critical(this, QStringLiteral("Kelio"),
                          QStringLiteral("The %1 list cannot be empty. Please select at least one channel.").arg(m_listName));
    // The last accepted ticks come back; Apply stays enabled.
    fillTable(m_resultList);
    m_applyButton->setEnabled(true);
    return false;
}

// Apply being enabled marks unsaved ticks. When it is disabled the dialog closes at once; a
// refused list keeps it open.
void SPhyChannelMaskWizard::slotOnOkClicked()
{
    ensureForm();
    if (m_applyButton->isEnabled() && !slotOnApplyClicked())
        return;
    accept();
}

// Discards the ticks made since the last Apply; a list already applied stays in m_resultList.
void SPhyChannelMaskWizard::slotOnRejectClicked()
{
    reject();
}

void SPhyChannelMaskWizard::execWithMask(const QString &mask)
{
    loadChannels(mask);
    exec();
}
