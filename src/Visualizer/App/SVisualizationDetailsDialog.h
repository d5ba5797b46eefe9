#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QTextEdit;
class QVBoxLayout;
class SNode3D;

// The lines a running simulation attached to one device, live while the
// dialog is shown. The simulator is told when the dialog is shown and
// hidden, so it sends the lines only while someone reads them.
class SVisualizationDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    SVisualizationDetailsDialog(QWidget *parent, SNode3D *node);
    ~SVisualizationDetailsDialog() override;

    QTextEdit *textEdit() const { return m_textEdit; }

public slots:
    void updateDetails();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tellSimulator(bool shown);

    // The device may be removed while its dialog is open.
    QPointer<SNode3D> m_node;
    // Kept for the command texts after the device is gone.
    int m_nodeId;
    QVBoxLayout *m_layout;
    QDialogButtonBox *m_buttonBox;
    QTextEdit *m_textEdit;
};
