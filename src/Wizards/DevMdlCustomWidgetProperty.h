#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SSDPropertyDialog;
class SSDPropertyDialogWidget;

// Shows a device model's property page, borrowed from its cached dialog,
// with its own Find, Apply, OK and Cancel; the page goes back, unbound,
// when this dialog is destroyed. The constructor runs the dialog.
class DevMdlCustomWidgetProperty : public QDialog
{
    Q_OBJECT
public:
    DevMdlCustomWidgetProperty(QWidget *parent, SSDPropertyDialog *dialog, const QString &highlight);
    ~DevMdlCustomWidgetProperty() override;

    // Test seam: replaces the modal run inside the constructor.
    using Runner = std::function<void(DevMdlCustomWidgetProperty &dialog)>;
    static void setRunner(Runner runner);

    QToolButton *findButton() const { return m_find; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    SSDPropertyDialogWidget *propertyWidget() const;

signals:
    void setApplyButton(bool enabled);

public slots:
    void onApplyClicked();
    void onOkClicked();
    void onCancelClicked();
    void setEnableDisableApply(bool enabled);
    void slotOnSearchButtonClicked();

private:
    QPointer<SSDPropertyDialog> m_dialog;
    QPointer<SSDPropertyDialogWidget> m_widget;
    QToolButton *m_find = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_top = nullptr;
    QHBoxLayout *m_bottom = nullptr;
};
