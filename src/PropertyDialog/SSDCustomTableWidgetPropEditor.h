#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTableWidget>

class QLabel;
class SVariable;

// A Property/Value table of a property page. It keeps its variables in
// order; each becomes one row with the value editor of its "type".
class SSDCustomTableWidgetPropEditor : public QTableWidget
{
    Q_OBJECT

public:
    explicit SSDCustomTableWidgetPropEditor(QWidget *parent = nullptr);
    ~SSDCustomTableWidgetPropEditor() override;

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // The label the page shows above the table, when it has one.
    void setTitleLabel(QLabel *label) { m_titleLabel = label; }
    QLabel *titleLabel() const { return m_titleLabel.data(); }
    void setOwnerDialog(QWidget *owner) { m_owner = owner; }
    QWidget *ownerDialog() const { return m_owner.data(); }

    // Stores the description element, keeps its "visibilityrequires" and
    // records the "name" of the element and of each ancestor up to the
    // document (empty where there is none), element first, each followed
    // by "+".
    void setDomNode(const QDomNode &node);
    QDomElement domNode() const { return m_element; }
    QString domPath() const { return m_path; }
    bool hasVisibilityRequires() const { return m_hasVisibilityRequires; }
    QString visibilityRequires() const { return m_visibilityRequires; }

    void addVariable(SVariable *variable);
    // The variables in row order; null until the first addition.
    const QList<SVariable *> *variables() const { return m_variables; }
    // Takes a variable out of the list (its row goes with it).
    void removeVariable(SVariable *variable);
    // The rows that still show "[Required]", by label; created on first use.
    QMap<QString, SVariable *> &requiredRows();

    void setKeyRowsMode() { m_keyRowsMode = true; }
    bool keyRowsMode() const { return m_keyRowsMode; }

    // Shows one row per variable: its label and its value text.
    void refresh();

signals:
    void signalIncreementProgressBar(bool step);

private:
    QString m_title;
    QPointer<QLabel> m_titleLabel;
    QPointer<QWidget> m_owner;
    QDomElement m_element;
    QString m_path;
    bool m_hasVisibilityRequires = false;
    QString m_visibilityRequires;
    QList<SVariable *> *m_variables = nullptr;
    QMap<QString, SVariable *> *m_requiredRows = nullptr;
    bool m_keyRowsMode = false;
};
