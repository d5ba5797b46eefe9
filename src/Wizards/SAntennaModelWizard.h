#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// The Antenna Model Editor: edits the antenna models of a model file and
// ends with the text naming the model file it was left on.
class SAntennaModelWizard : public QDialog
{
    Q_OBJECT
public:
    explicit SAntennaModelWizard(QWidget *parent = nullptr);
    ~SAntennaModelWizard() override;

    // Opens on the model file the text names (the scenario's otherwise),
    // runs the dialog modally and returns the model file text it ends with.
    QString importFile(const QString &fileText);
    QLineEdit *fileEdit() const { return m_fileEdit; }

private:
    QLineEdit *m_fileEdit = nullptr;
};
