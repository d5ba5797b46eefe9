#pragma once

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTableWidget>

#include <QLabel>
class SSDAbstractCustomWidgetPropEditor;
class SSDAbstractPropEditorWidgetContainer;
class SSDCustomTextPropEditor;
class SVariable;
class SVariableOption;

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
    // The dialog that owns the table; its container interface receives the
    // edits of the table's editors.
    void setOwnerDialog(QWidget *owner) { m_owner = owner; }
    QWidget *ownerDialog() const { return m_owner.data(); }
    void setPropertyDialog(QWidget *owner) { m_owner = owner; }
    QWidget *propertyDialog() const { return m_owner.data(); }

    // Stores the description element, keeps its "visibilityrequires" and
    // records the "name" of the element and of each ancestor up to the
    // document (empty where there is none), element first, each followed
    // by "+".
    void setDomNode(const QDomNode &node);
    QDomElement domNode() const { return m_element; }
    QString domPath() const { return m_path; }
    QString path() const { return m_path; }
    bool hasVisibilityRequires() const { return m_hasVisibilityRequires; }
    QString visibilityRequires() const { return m_visibilityRequires; }

    void addVariable(SVariable *variable);
    // The variables in row order; null until the first addition.
    const QList<SVariable *> *variables() const { return m_variables; }
    // Takes a variable out of the list (its row goes with it).
    void removeVariable(SVariable *variable);
    // The rows that still show "[Required]", by trimmed label; created on
    // first use.
    QMap<QString, SVariable *> &requiredValues();

    // Where the table stands among the tables its dialog builds from the
    // catalogue; -1 for a table made for one binding.
    void setBuildOrder(int order) { m_buildOrder = order; }
    int buildOrder() const { return m_buildOrder; }

    void setKeyRowsMode() { m_keyRowsMode = true; }
    bool keyRowsMode() const { return m_keyRowsMode; }

    // The editor class the factory gives a catalogue type (whole text, case
    // ignored); embedded tells an inline array from a launched one.
    static QString editorClassFor(const QString &type, bool embedded);
    // Whether the editor class of a type is built; the text editor stands
    // in for the others.
    static bool isEditorClassBuilt(const QString &className);

    // Fills an existing empty row with the variable's label and editor.
    void createEditor(SVariable *variable, int row);
    // Around a run of createEditor calls: the layout each row would ask for
    // is done once, when the outermost run ends.
    void beginRowInsertion();
    void endRowInsertion();
    // Rebuilds every row from the variables that apply.
    void rebuild();
    void refresh() { rebuild(); }
    void removeOptionRows(SVariableOption *option);
    void removeArrayElementRows(SVariable *arrayVariable);
    int countDescendantRows(SVariable *variable);
    void selectedVariables(QList<SVariable *> &out);
    // The variable of a row's label item, or null.
    SVariable *variableOfItem(QTableWidgetItem *item) const;
    // The row of a variable, or -1.
    int rowOf(SVariable *variable) const;
    SSDAbstractCustomWidgetPropEditor *editorAt(int row) const;
    // Whether a variable applies under the current choice of its selection.
    static bool isOnSelectedPath(SVariable *variable);

signals:
    void signalIncreementProgressBar(bool step);
    void signalIncreementProgressBar();

public slots:
    void slotLaunchHelp();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SSDAbstractPropEditorWidgetContainer *container() const;
    bool ownerEditsGroup() const;
    // Fills a row with the editor of the given class. A label item and a
    // text editor already in the row are made afresh in place rather than
    // replaced (the editor when the class is one a text editor serves).
    // What a row's filling asks of its parameter's type besides the editor
    // class: whether it is text or a file.
    enum class RowTypeKind : quint8 { Other, Text, File };
    static RowTypeKind rowTypeKindOf(const QString &type);
    void fillRow(SVariable *variable, int row, const QString &className, RowTypeKind typeKind,
                 QTableWidgetItem *reusedLabel, SSDCustomTextPropEditor *reused);
    void forgetRow(int row);
    // Takes a parameter out of the required values.
    void forgetRequired(SVariable *variable);
    void forgetAllRows();
    void updateMinimumHeight();

    QString m_title;
    QPointer<QLabel> m_titleLabel;
    QPointer<QWidget> m_owner;
    QDomElement m_element;
    QString m_path;
    bool m_hasVisibilityRequires = false;
    QString m_visibilityRequires;
    QList<SVariable *> *m_variables = nullptr;
    QMap<QString, SVariable *> *m_requiredValues = nullptr;
    bool m_keyRowsMode = false;
    int m_buildOrder = -1;
    // Set while rebuild makes every row: the layout work each single row
    // would ask for is done once at the end instead.
    bool m_rebuilding = false;
    int m_insertionDepth = 0;
    // Cleared during a rebuild once a row is added, dropped, shown, hidden
    // or given a new editor: only then does any editor need placing again.
    bool m_rowsPlaced = true;
    // The working lists of rebuild, empty between rebuilds and kept only
    // for the room they hold.
    QList<SVariable *> m_shownRows;
    QList<QString> m_rowClasses;
    QList<RowTypeKind> m_rowKinds;
    QList<SSDCustomTextPropEditor *> m_keptEditors;
    // Variable serial -> the label item of its row.
    QHash<int, QTableWidgetItem *> m_rowIndex;
    // The reverse: label item -> variable serial.
    QHash<QTableWidgetItem *, int> m_itemSerial;
};
