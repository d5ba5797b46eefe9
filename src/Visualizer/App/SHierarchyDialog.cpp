#include "Visualizer/App/SHierarchyDialog.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>

SHierarchyDialog::SHierarchyDialog(QWidget *parent, SHierarchy *hierarchy)
    : QDialog(parent)
    , m_parent(parent)
    , m_hierarchy(hierarchy)
{
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral("%1%2").arg(qEnvironmentVariable("KELIO_HOME"),
                                                   QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
}

void SHierarchyDialog::reject()
{
    QDialog::reject();
    if (m_hierarchy)
        m_hierarchy->closeView(false);
}

void SHierarchyDialog::keyPressEvent(QKeyEvent *event)
{
    // Both tests run on every key; keys are not handed on to the dialog, so
    // Return never accepts and Escape never rejects twice.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_W)
        accept();
    if (event->key() == Qt::Key_C || event->key() == Qt::Key_Escape)
        close();
}

void SHierarchyDialog::focusInEvent(QFocusEvent *event)
{
    // Keys typed into the window go straight to the canvas.
    auto *split = m_hierarchy ? qobject_cast<SSplitViewWidget *>(m_hierarchy->splitView()) : nullptr;
    if (SBaseView *view = split ? split->currentView() : nullptr)
        view->setFocus(event->reason());
}
