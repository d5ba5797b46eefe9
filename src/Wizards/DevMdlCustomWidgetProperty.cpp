/*
 * Runs a modal editor around a property page that belongs to another dialog. The constructor
 * builds the buttons, borrows the page, connects everything and then blocks in exec() or hands
 * over to the runner, so all preparation must come before that last step. Changes reported by the
 * page switch Apply on; Apply and OK first let the page validate, then announce the result through
 * setApplyButton. The destructor returns the page to its lender.
 */
#include "Wizards/DevMdlCustomWidgetProperty.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One runner shared by all instances, created on first use. It starts empty, which selects exec();
// setting an empty runner brings that back.
DevMdlCustomWidgetProperty::Runner &devMdlCustomWidgetPropertyRunner()
{
    static DevMdlCustomWidgetProperty::Runner runner;
    return runner;
}
} // namespace

void DevMdlCustomWidgetProperty::setRunner(Runner runner)
{
    devMdlCustomWidgetPropertyRunner() = std::move(runner);
}

DevMdlCustomWidgetProperty::DevMdlCustomWidgetProperty(QWidget *parent, SSDPropertyDialog *dialog,
                                                       const QString &highlight)
    : QDialog(parent)
    , m_dialog(dialog)
{
    m_layout = new QVBoxLayout(this);
    m_top = new QHBoxLayout;
    m_bottom = new QHBoxLayout;
    m_layout->addLayout(m_top);
    m_layout->addLayout(m_bottom);
    resize(600, 320);
    setWindowTitle(QStringLiteral("Device Model Property Editor "));

    m_find = new QToolButton(this);
    m_find->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_find->setAutoRaise(true);
    m_find->setArrowType(Qt::NoArrow);
    m_find->setText(tr("Find"));
    m_find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("search.png"))));
    m_find->setToolTip(tr("Open search widget"));
    m_find->setShortcut(QKeySequence::Find);
    m_apply = new QPushButton(tr("Apply"), this);
    m_ok = new QPushButton(tr("OK"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Otherwise Enter in one of the page's fields could press a button and close the dialog.
    for (QPushButton *button : {m_apply, m_ok, m_cancel})
        button->setAutoDefault(false);
    m_bottom->addWidget(m_find);
    m_bottom->addStretch(10);
    m_bottom->addWidget(m_apply);
    m_bottom->addWidget(m_ok);
    m_bottom->addWidget(m_cancel);
    // Stays off until the page reports a change through valueModified.
    m_apply->setEnabled(false);

    // Without a dialog there is no page: the buttons stay unconnected, nothing is run and
    // propertyWidget() returns null.
    if (!dialog) {
        SMessageBox::warning(parent, QStringLiteral("Kelio"), tr("Property Dialog is not set. Please check.."),
                             QMessageBox::Ok | QMessageBox::Cancel);
        return;
    }
    m_widget = dialog->lendPage(this);
    m_top->addWidget(m_widget);
    m_widget->show();
    // The bar starts hidden to match the button, which reads "Find" at this point.
    if (QWidget *bar = m_widget->searchWidget())
        bar->hide();
    connect(m_apply, &QPushButton::clicked, this, &DevMdlCustomWidgetProperty::onApplyClicked);
    connect(m_ok, &QPushButton::clicked, this, &DevMdlCustomWidgetProperty::onOkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &DevMdlCustomWidgetProperty::onCancelClicked);
    connect(m_widget, &SSDPropertyDialogWidget::valueModified, this, &DevMdlCustomWidgetProperty::setEnableDisableApply);
    connect(m_find, &QToolButton::clicked, this, &DevMdlCustomWidgetProperty::slotOnSearchButtonClicked);
    if (!highlight.isEmpty())
        m_widget->slotHighLightParameter(highlight);
    if (devMdlCustomWidgetPropertyRunner())
        devMdlCustomWidgetPropertyRunner()(*this);
    else
        exec();
}

// If the lending dialog is already gone, m_dialog is null and the page is left to be destroyed
// with this one.
DevMdlCustomWidgetProperty::~DevMdlCustomWidgetProperty()
{
    // The page lives on in the registry's dialog: it goes back there,
    // bound to nothing, before this dialog's children go.
    if (m_dialog)
        m_dialog->takeBackPage();
}

void DevMdlCustomWidgetProperty::setEnableDisableApply(bool enabled)
{
    m_apply->setEnabled(enabled);
}

void DevMdlCustomWidgetProperty::onApplyClicked()
{
    if (!m_widget || !m_widget->validateForApply())
        return;
    // Switched off before the signal, so that a change reported while listeners run can switch it
    // on again.
    m_apply->setEnabled(false);
    emit setApplyButton(true);
}

void DevMdlCustomWidgetProperty::onOkClicked()
{
    // A failed validation leaves the dialog open with the user's input.
    if (!m_widget || !m_widget->validateForApply())
        return;
    // accept() hides the dialog, but exec() returns only after this slot ends, so listeners are
    // still called before the constructor finishes.
    accept();
    emit setApplyButton(true);
}

void DevMdlCustomWidgetProperty::onCancelClicked()
{
    // Neither validates nor emits setApplyButton.
    reject();
}

void DevMdlCustomWidgetProperty::slotOnSearchButtonClicked()
{
    QWidget *bar = m_widget ? m_widget->searchWidget() : nullptr;
    if (!bar)
        return;
    // isHidden() tells whether the bar itself was hidden, whereas isVisible() would also be false
    // while a parent is not shown.
    if (!bar->isHidden()) {
        bar->hide();
        m_find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("search.png"))));
        m_find->setToolTip(tr("Open search widget"));
        m_find->setText(tr("Find"));
    } else {
        bar->show();
        m_find->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("closetab.png"))));
        m_find->setToolTip(tr("Close search widget"));
        m_find->setText(tr("Close Find"));
        // The input field is expected as the second item of the bar's layout. With fewer items, or
        // an item that is no widget, the bar still opens but the focus stays where it was.
        if (QLayout *layout = bar->layout(); layout && layout->count() >= 2)
            if (QWidget *field = layout->itemAt(1)->widget())
                field->setFocus();
    }
    // setText drops a shortcut set before; the Find key stays in both states.
    m_find->setShortcut(QKeySequence::Find);
}

SSDPropertyDialogWidget *DevMdlCustomWidgetProperty::propertyWidget() const
{
    // Also null once the page has been destroyed, as m_widget is a QPointer.
    return m_widget;
}
