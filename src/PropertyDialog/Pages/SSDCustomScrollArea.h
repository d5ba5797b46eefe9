#pragma once

#include <QDomElement>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class QTreeWidgetItem;
class QVBoxLayout;
class SSDCustomListWidget;
class SSDCustomTableWidgetPropEditor;
class SVariable;
struct SSDSearchHit;

// A table of a page that is not made yet: what it will be made from.
struct SSDDeferredTable
{
    QString title;
    QDomNode description;
    QPointer<QWidget> owner;
    // Where the table stands among the tables of its dialog.
    int buildOrder = -1;
    QList<SVariable *> variables;
};

// A page of property tables, each under its title label.
//
// A dialog has far more pages than a user ever opens, and a table widget
// costs many times what its description does; so a page may hold tables
// that are made only when it is first shown or its tables are first asked
// for.
class SSDCustomScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit SSDCustomScrollArea(QWidget *parent = nullptr);
    ~SSDCustomScrollArea() override;

    using TableMadeHandler = std::function<void(SSDCustomTableWidgetPropEditor *)>;

    void setDomNode(const QDomNode &node);
    QDomElement domNode() const { return m_element; }
    void addTable(SSDCustomTableWidgetPropEditor *table);
    // Records a table to be made later, after those recorded before it; the
    // caller fills its variables. The handler hears of each table made.
    SSDDeferredTable *deferTable(const QString &title, const QDomNode &description, QWidget *owner, int buildOrder);
    void setTableMadeHandler(TableMadeHandler handler) { m_tableMade = std::move(handler); }
    bool hasDeferredTables() const { return !m_deferred.empty(); }
    // Makes the tables still to be made, in the order recorded.
    void ensureTables();
    QList<SSDCustomTableWidgetPropEditor *> tables() const;
    // The page's first table, or null.
    SSDCustomTableWidgetPropEditor *firstTable() const;
    // The widgets of the page in layout order; the first is the title label
    // of the first table.
    QWidget *firstWidget() const;
    void refreshTables();
    // Appends a hit (tab, item, no item match, variable) for every parameter
    // whose label or shown value matches the text, in row order. Editors
    // that fold rows away are unfolded first, so that what the search
    // finds can be shown. Flags are Qt::MatchFlags.
    void findParameters(const QString &text, int flags, int tab, QTreeWidgetItem *item, QList<SSDSearchHit> &hits);
    // One parameter and, when its "requires" holds, the parameters of its
    // chosen options and its array elements.
    static void matchVariable(const QString &text, int flags, int tab, QTreeWidgetItem *item, QList<SSDSearchHit> &hits,
                              SVariable *variable);
    // The value as its row shows it: a selection shows the name of the
    // chosen option.
    static QString shownValue(const SVariable *variable);
    // Clears every table's selection, selects the variable's row and
    // scrolls it into view.
    void highlightVariable(SVariable *variable);
    // The page search's matching rule: always a plain-text comparison,
    // whatever other match flags are set.
    static bool matches(const QString &label, const QString &text, int flags);

    // ---- entry-list pages ----
    // Takes the table shown under the entry list off the page (hidden, not
    // deleted) and deletes its title label.
    void removeShownTable();
    // The table shown under the entry list, or null.
    SSDCustomTableWidgetPropEditor *shownTable() const;
    // Deletes the page's entry list with its entries and whatever else the
    // page still shows.
    void clearListPage();
    // The entry list standing first on the page, or null.
    SSDCustomListWidget *listWidget() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDomElement m_element;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<QPointer<SSDCustomTableWidgetPropEditor>> m_tables;
    std::vector<std::unique_ptr<SSDDeferredTable>> m_deferred;
    TableMadeHandler m_tableMade;
};
