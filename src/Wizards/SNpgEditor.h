#pragma once

#include <QDialog>
#include <QPointer>

class QTableWidget;
class SAbstractComponent;

// The NPG editor of a Link 16 subnet: a table of the network participation
// groups up to the component's MAX-NPG-INDEX. The dialog keeps its own
// definitions; the parameter that opens it holds no value.
class SNpgEditor : public QDialog
{
    Q_OBJECT
public:
    explicit SNpgEditor(QWidget *parent = nullptr);
    ~SNpgEditor() override;

    // Prepares the table from the component and runs the dialog modally;
    // the dialog's result.
    int setOwner(SAbstractComponent *owner);
    // The highest NPG index the table offers ("512" without a value).
    QString maxNpgIndex() const { return m_maxNpgIndex; }
    QTableWidget *table() const { return m_table; }

private:
    QPointer<SAbstractComponent> m_owner;
    QString m_maxNpgIndex = QStringLiteral("512");
    QTableWidget *m_table = nullptr;
};
