#include "Wizards/SWaypointWizard.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

SWaypointWizard::Runner &waypointWizardRunner()
{
    static SWaypointWizard::Runner r;
    return r;
}

// The scenario whose elements are listed: the one of the element the editor
// was opened on, the visualizer's current one without an element.
S3DVisualizerScenario *waypointWizardScenario(SAbstractComponent *element)
{
    if (element)
        if (S3DVisualizerScenario *own = element->owningScenario())
            return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

} // namespace

SWaypointWizard::SWaypointWizard(SAbstractComponent *element, QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
    , m_ownerLabel(new QLabel(this))
    , m_errorLabel(new QLabel(this))
    , m_applyButton(new QPushButton(QStringLiteral("Apply"), this))
    , m_okButton(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("waypointWiz"));
    setWindowTitle(QStringLiteral("Mobility Waypoint Editor"));
    resize(703, 294);
    const QString icon =
        qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    auto *grid = new QGridLayout(this);
    auto *listFrame = new QFrame(this);
    listFrame->setObjectName(QStringLiteral("waypointWizard"));
    listFrame->setFrameShape(QFrame::StyledPanel);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(new QLabel(QStringLiteral("<b>Nodes</b>"), listFrame), 0, Qt::AlignHCenter);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setToolTip(QStringLiteral("<html><body>List of all the nodes in the scenario</body></html>"));
    listLayout->addWidget(m_list);
    grid->addWidget(listFrame, 0, 0);

    auto *tableFrame = new QFrame(this);
    tableFrame->setObjectName(QStringLiteral("tableFrame"));
    tableFrame->setFrameShape(QFrame::StyledPanel);
    tableFrame->setMinimumHeight(16);
    auto *tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_ownerLabel->setObjectName(QStringLiteral("idLabel"));
    tableLayout->addWidget(m_ownerLabel);
    tableLayout->addStretch();
    grid->addWidget(tableFrame, 0, 1);

    auto *buttons = new QHBoxLayout;
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    buttons->addWidget(m_errorLabel);
    buttons->addStretch();
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Waypoints are edited in a table this editor does not have yet: there
    // is nothing to apply.
    m_applyButton->setEnabled(false);
    m_applyButton->setToolTip(QStringLiteral("Not available yet"));
    buttons->addWidget(m_applyButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemClicked, this, &SWaypointWizard::slotOnListItemSelected);

    fillList(element);
    if (waypointWizardRunner())
        waypointWizardRunner()(this);
    else
        exec();
}

SWaypointWizard::~SWaypointWizard() = default;

void SWaypointWizard::setRunner(Runner runner)
{
    waypointWizardRunner() = std::move(runner);
}

SAbstractComponent *SWaypointWizard::currentElement() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_elements.size() ? m_elements.at(row).data() : nullptr;
}

void SWaypointWizard::fillList(SAbstractComponent *element)
{
    // A waypoint stands for the element that moves along it.
    if (auto *waypoint = qobject_cast<SWayPoint *>(element))
        element = waypoint->owner();
    m_openedOn = element;
    int patterns = 0;
    const auto list = [this](SAbstractComponent *candidate, const QString &text) {
        m_elements.append(candidate);
        auto *item = new QListWidgetItem(text, m_list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    };
    if (S3DVisualizerScenario *scenario = waypointWizardScenario(element)) {
        // Devices first, then weather patterns, each in the scenario's order.
        for (SAbstractComponent *candidate : scenario->componentsOfType(SComponentKind::Device))
            if (qobject_cast<SNode3D *>(candidate) && candidate->id() >= 0)
                list(candidate, candidate->name());
        for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns())
            if (pattern && pattern->id() >= 0)
                list(pattern, QStringLiteral("Weather%1").arg(patterns++));
    }
    int row = -1;
    if (element) {
        for (int i = 0; i < m_elements.size() && row < 0; ++i)
            if (m_elements.at(i) == element)
                row = i;
    } else if (!m_elements.isEmpty()) {
        row = 0;
    }
    if (row >= 0) {
        m_list->setCurrentRow(row);
        slotOnListItemSelected(m_list->item(row));
    }
}

void SWaypointWizard::slotOnListItemSelected(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = m_list->row(item);
    SAbstractComponent *shown = row >= 0 && row < m_elements.size() ? m_elements.at(row).data() : nullptr;
    m_ownerLabel->setText(shown ? QStringLiteral("<b>") + shown->name().toHtmlEscaped() + QStringLiteral("</b>")
                                : QString());
}
