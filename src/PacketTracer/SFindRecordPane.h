#pragma once

#include <QAbstractListModel>
#include <QItemDelegate>
#include <QListView>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class SSearchSpecEditor;
class STraceFileRecordFinder;

// The rule list's model: its rows are placeholders, the delegate holds the
// texts the user sees.
class SListViewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit SListViewModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    QStringList m_rows;
};

// Paints each rule as three lines; filter rows add the strategy and its
// check indicator.
class SListViewDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit SListViewDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QStringList texts;
    int filterFlag = 0;
    // The strategy of each row (filter rows only): true SHOW.
    QList<bool> strategies;
};

class SDataType;
class SFindRecordPane;

// Whether a range's two bounds are in order (minimum below maximum),
// compared by the field's type so that fractional bounds are read as such.
// Bounds that are no numbers of the type are not refused here: they never
// match a record.
bool searchRangeInOrder(const QStringList &bounds, const SDataType *type);

class SListView : public QListView
{
    Q_OBJECT
public:
    explicit SListView(SFindRecordPane *pane);
    int ruleCount = 0;
    int filterFlag = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    SFindRecordPane *m_pane;
};

// The find pane ("Search Queue Editor"): the current file's search queue as
// a list of rules, with buttons to edit the queue and to run it.
class SFindRecordPane : public QWidget
{
    Q_OBJECT
public:
    explicit SFindRecordPane(QWidget *parent = nullptr);
    ~SFindRecordPane() override;

    void refreshRuleList();
    void clearRuleList();
    void setTitle(const QString &text);
    QString title() const;
    SListView *ruleList() const;
    SListViewDelegate *delegate() const;
    QToolButton *moveUpButton() const;
    QToolButton *moveDownButton() const;
    QToolButton *addButton() const;
    QToolButton *editButton() const;
    QToolButton *deleteButton() const;
    QToolButton *removeAllButton() const;
    QToolButton *runButton() const;
    QSize sizeHint() const override;
    int filterFlag() const { return m_filterFlag; }

    // Seam for tests: runs the Rule Editor in place of its modal loop and
    // answers whether it was accepted.
    using EditorRunner = std::function<bool(SSearchSpecEditor &)>;
    static void setEditorRunner(EditorRunner runner);

    virtual STraceFileRecordFinder *finder();

signals:
    void findRequest();
    void filterRequest();

public slots:
    virtual void editSpec();
    virtual void newSpec();
    virtual void removeSpec();
    virtual void clearSpecs();
    virtual void moveUpSpec();
    virtual void moveDownSpec();
    virtual void triggerUpdate();
    virtual void itemClicked(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;
    int m_filterFlag = 0;

private:
    bool runEditor(SSearchSpecEditor &editor);
    static bool rangeInOrder(const SSearchSpecEditor &editor);
    void storeRule(SSearchSpecEditor &editor, int replaceRow);
    void moveSpec(int step);

    struct Private;
    std::unique_ptr<Private> d;
};

// The filter pane ("Filter Queue Editor"): the same list, plus each rule's
// SHOW or HIDE strategy.
class SFilterRecordPane : public SFindRecordPane
{
    Q_OBJECT
public:
    explicit SFilterRecordPane(QWidget *parent = nullptr);
    STraceFileRecordFinder *finder() override;

public slots:
    void itemClicked(const QModelIndex &index) override;
};
