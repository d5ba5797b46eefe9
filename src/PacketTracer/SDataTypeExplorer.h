#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class QIcon;
class SDataField;
class SDataType;
class SDataTypeRegistry;

// A tree of trace type definitions: one top-level entry per header, its
// fields below, nested groups expanded.
class SDataTypeExplorer : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SDataTypeExplorer(QWidget *parent = nullptr);
    ~SDataTypeExplorer() override;

    void showAllProtocols();
    void showProtocols(const QStringList &names, bool lowerCase);
    // The types in the order last given (a copy of the registry's list).
    const QList<SDataType *> &dataTypes() const;
    SDataField *elementOf(QTreeWidgetItem *item) const;
    SDataField *currentElement() const;
    // How many times the tree was built; a same list given twice builds once.
    int rebuildCount() const;
    // Group levels expanded below a header, at most; a group that contains
    // itself stops there.
    static constexpr int MaxDepth = 32;
    // Items one tree holds at most: groups nested in groups multiply, and
    // a hostile definition file could otherwise ask for billions.
    static constexpr int MaxItems = 200000;

public slots:
    virtual void setDataTypes(const SDataTypeRegistry *registry);
    virtual void setCurrentElement(SDataField *field);
    virtual void enableElementInfo(bool on);
    virtual void enableClearOnHide(bool on);
    virtual void itemDoubleClicked(QTreeWidgetItem *item);

protected:
    virtual void addDataType(SDataType *type);
    virtual void addElement(SDataField *field, QTreeWidgetItem *parent);
    // Passes a plain list, so that temporary lists need no registry.
    void setTypeList(const QList<SDataType *> &types);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addElementAt(SDataField *field, QTreeWidgetItem *parent, int depth);
    void rebuild();
    void clearElements();

    struct Private;
    std::unique_ptr<Private> d;
};

// The window icon of the tracer's small dialogs.
QIcon tracerLogoIcon();

// The mode's "Protocol" pane.
class SProtocolExplorer : public SDataTypeExplorer
{
    Q_OBJECT
public:
    explicit SProtocolExplorer(QWidget *parent = nullptr);
};
