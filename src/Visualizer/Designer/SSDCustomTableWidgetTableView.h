#pragma once

#include "Visualizer/Elements/SComponentKind.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QTableView>

class QAction;
class QMenu;
class QMetaObject;
class QSortFilterProxyModel;
class S3DVisualizerScenario;
class SAbstractComponent;

// The rows of one table of the Table View: the current scenario's
// components of a few types, one column per named property. It keeps no
// component: a row is looked up anew on every request, so a cell always
// shows the live value and a component removed since the last rebuild only
// leaves an empty row behind.
class SSDCustomTableWidgetTableModel : public QAbstractTableModel
{
public:
    explicit SSDCustomTableWidgetTableModel(QObject *parent = nullptr);

    void addComponentType(SComponentKind type);
    // A column per title: a second column of the same title (letter case
    // counts) is not added.
    void addColumn(const QString &title, const QByteArray &propertyName);
    const QList<SComponentKind> &componentTypes() const { return m_types; }
    const QStringList &columnTitles() const { return m_titles; }
    const QList<QByteArray> &propertyNames() const { return m_propertyNames; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The component of a row, walking the types in order; null past the
    // lists or without a current scenario.
    SAbstractComponent *componentAt(int row) const;
    // Recounts the rows and announces what changed.
    void refresh();
    // Interfaces go with their links, never on their own.
    bool isDeletable() const;

    // The scenario whose components are listed: the visualizer's current one.
    static S3DVisualizerScenario *scenario();

private:
    // The property index of a column on a class, looked up once per class;
    // -1 when the class does not publish it.
    int propertyIndex(const QMetaObject *meta, int column) const;

    QList<SComponentKind> m_types;
    QStringList m_titles;
    QList<QByteArray> m_propertyNames;
    int m_rowCount = 0;
    // A table shows a handful of element classes: a short list beats a hash.
    struct PropertyIndices
    {
        const QMetaObject *meta = nullptr;
        QList<int> indices;
    };
    mutable QList<PropertyIndices> m_indexCache;
};

// One table of the Table View, over a sorting proxy of its model. Its
// selection follows the canvas and the canvas follows it; it opens property
// dialogs and deletes components.
class SSDCustomTableWidgetTableView : public QTableView
{
    Q_OBJECT
public:
    explicit SSDCustomTableWidgetTableView(QWidget *parent = nullptr);
    ~SSDCustomTableWidgetTableView() override;

    void addComponentType(SComponentKind type);
    void addColumn(const QString &title, const QByteArray &propertyName);

    SSDCustomTableWidgetTableModel *tableModel() const { return m_model; }
    QSortFilterProxyModel *proxyModel() const { return m_proxy; }
    QAction *selectAllAction() const { return m_selectAllAction; }

    // The component of a row as shown (through the proxy).
    SAbstractComponent *componentAtRow(int proxyRow) const;
    // Selects the rows of the components selected on the canvas, without
    // telling the canvas.
    void syncSelectionFromScene();
    // The context menu as a right click shows it, or null when none is
    // shown; the caller owns it.
    QMenu *createContextMenu();
    // The components gathered by the last context menu or double click.
    QList<SAbstractComponent *> collectedComponents() const;

public slots:
    void slotColumnClicked(int column);
    void slotShowPropertyDialog();
    void slotSelectAllRows();
    void slotItemSelected();
    void slotItemDoubleClicked();
    void slotDeleteSelectedItems();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The source rows of the selection, each once, in selection order.
    QList<int> selectedSourceRows() const;
    void collectSelectedComponents();
    void connectSelectionHandler();

    SSDCustomTableWidgetTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QAction *m_selectAllAction = nullptr;
    QMetaObject::Connection m_selectionConnection;
    // Guarded: a modal menu or dialog runs between gathering and use.
    QList<QPointer<SAbstractComponent>> m_collected;
};

// The Table View's busy indicator, shown in its tab bar's corner while a
// table is rebuilt.
class SSDCustomTableViewProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit SSDCustomTableViewProgressBar(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(200, 50); }

public slots:
    void slotUpdateProgress(int value);
    void slotProcessFinish();
};
