/*
 * Shows the text attached to one node in a read-only pane and follows its changes only while the
 * dialog is visible. Showing announces the dialog to the simulator, connects to the node's change
 * signal and refreshes the text; hiding drops the connection and announces the end. The last two
 * functions belong to the node, which creates its dialog on first use and then reuses it.
 */
#include "Visualizer/App/SVisualizationDetailsDialog.h"

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QDialogButtonBox>
#include <QTextEdit>
#include <QVBoxLayout>

SVisualizationDetailsDialog::SVisualizationDetailsDialog(QWidget *parent, SNode3D *node)
    : QDialog(parent)
    , m_node(node)
    , m_nodeId(node ? node->id() : 0)
    , m_layout(new QVBoxLayout(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this))
    , m_textEdit(new QTextEdit(this))
{
    m_textEdit->setReadOnly(true);
    m_layout->addWidget(m_textEdit);
    m_layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(tr("Node %1 Details").arg(m_nodeId));
    setSizeGripEnabled(true);
}

// Virtual calls no longer reach this class once its destructor has run, so a dialog destroyed
// while visible would not get to hideEvent() above; the simulator is told here instead.
SVisualizationDetailsDialog::~SVisualizationDetailsDialog()
{
    tellSimulator(false);
}

void SVisualizationDetailsDialog::updateDetails()
{
    m_textEdit->setPlainText(m_node ? m_node->detailsText() : QString());
}

void SVisualizationDetailsDialog::showEvent(QShowEvent *event)
{
    tellSimulator(true);
    // A window can receive further show events without being hidden in between, for example when
    // it is restored from minimized. The unique connection keeps updateDetails() running once per
    // change.
    if (m_node)
        connect(m_node.data(), &SNode3D::visualizationTextChanged, this, &SVisualizationDetailsDialog::updateDetails,
                Qt::UniqueConnection);
    updateDetails();
    QDialog::showEvent(event);
}

void SVisualizationDetailsDialog::hideEvent(QHideEvent *event)
{
    if (m_node)
        disconnect(m_node.data(), &SNode3D::visualizationTextChanged, this,
                   &SVisualizationDetailsDialog::updateDetails);
    tellSimulator(false);
    QWidget::hideEvent(event);
}

// Sends the node's id as decimal text, so node 7 gives "7". If the node, its scenario, the
// processor or the receiver is gone, the command is dropped.
void SVisualizationDetailsDialog::tellSimulator(bool shown)
{
    // Through the device's own scenario: another tab may be current.
    S3DVisualizerScenario *scenario = m_node ? m_node->owningScenario() : nullptr;
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr;
    if (!receiver)
        return;
    receiver->slotCommandForSimulator(
        shown ? SEventReceiver::NodeDetailsShown : SEventReceiver::NodeDetailsHidden, QStringLiteral("%1").arg(m_nodeId));
}

// ---- the device's side ----

SVisualizationDetailsDialog *SNode3D::detailsDialog() const
{
    return static_cast<SVisualizationDetailsDialog *>(m_detailsDialog.data());
}

// Rejecting the dialog only hides it, so a later call normally shows the same object again.
void SNode3D::showDetailsDialog()
{
    if (!m_detailsDialog) {
        SHierarchy *owner = hierarchy();
        m_detailsDialog = new SVisualizationDetailsDialog(owner ? owner->splitView() : nullptr, this);
    }
    m_detailsDialog->show();
    m_detailsDialog->raise();
}
