#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QTableView;
class QXmlStreamReader;
class SAbstractComponent;
class SModVariableEntry;
class SScenarioOverview;

// One listed parameter of one element. Rows are plain values: a rebuild of
// a large scenario makes and drops hundreds of thousands of them.
struct SScenarioOverviewRow
{
    QString componentText;
    QString property;
    QString commandLineParameter;
    QString currentValue;
    QString defaultValue;
    // Guarded: an Apply made from this very list may remove the element
    // (a link, say) while the row is still shown.
    QPointer<SAbstractComponent> element;
    // Whether the row was made for an element; false for the scenario level.
    bool hasElement = false;

    // The text of a column, 0 to 4; empty past the last.
    const QString &text(int column) const;
};

// The table of the overview: no data of its own, it reads the dialog's rows.
class SScenarioOverviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SScenarioOverviewModel(SScenarioOverview *dialog);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The rows changed under the view.
    void refresh();

private:
    SScenarioOverview *m_dialog;
};

// "Modified Parameters": every stored parameter of the current scenario
// whose value differs from its catalogue default, one row per element and
// keyword; a double-click opens the element's dialog at that parameter.
class SScenarioOverview : public QDialog
{
    Q_OBJECT
public:
    explicit SScenarioOverview(QWidget *parent = nullptr);
    ~SScenarioOverview() override;

    // Forgets the remembered row, builds the rows and runs the dialog.
    int run();

    // One catalogue parameter as the overview needs it.
    struct Default
    {
        QString name;
        QString defaultValue;
        // The base unit of a value that may carry a decimal prefix
        // ("bps" for "2 Mbps"); empty for every other value.
        QString unit;
    };
    using Defaults = QHash<QString, Default>;

    void buildRows();
    // Appends the rows of one element's stored entries; element is null for
    // the scenario level.
    void addRows(const QList<SModVariableEntry *> &entries, const QString &componentText,
                 SAbstractComponent *element);
    // master.xml, then the files of components and protocol_models, each
    // folder's files by name ignoring case: a later definition of a key
    // replaces an earlier one, and a file that does not parse adds nothing.
    static Defaults readCatalogueDefaults(const QString &home);
    // The "variable" elements of one catalogue text into out; false, with
    // out untouched, when the text is not well-formed.
    static bool readDefaults(QXmlStreamReader &reader, Defaults &out);
    static QString typeName(const SAbstractComponent *element, const QString &fallback);
    void sortRows(int column, Qt::SortOrder order);
    void resortAndReselect();

    const std::vector<SScenarioOverviewRow> &rows() const { return m_rows; }
    const Defaults &defaults() const { return m_defaults; }
    QTableView *tableView() const { return m_table; }
    QPushButton *closeButton() const { return m_closeButton; }
    SScenarioOverviewModel *model() const { return m_model; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Shared by every overview of the run, newest first.
    static QList<int> &sortKeys();

    // Tests replace the modal runs (of the overview and of the property
    // dialogs it opens); the runner returns the dialog's result.
    using Runner = std::function<int(QDialog *)>;
    static void setRunner(Runner runner);

public slots:
    void on_tableView_overview_doubleClicked(const QModelIndex &index);
    void on_pushButton_close_clicked();

private:
    static int runModal(QDialog *dialog);
    void setFirstColumnWidth();
    // Orders the rows by the shared keys, the first deciding first.
    void sortByKeys();

    QTableView *m_table = nullptr;
    QPushButton *m_closeButton = nullptr;
    SScenarioOverviewModel *m_model = nullptr;
    Defaults m_defaults;
    bool m_defaultsRead = false;
    std::vector<SScenarioOverviewRow> m_rows;
    QSet<QString> m_shown;
    SScenarioOverviewRow m_remembered;
    bool m_hasRemembered = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
