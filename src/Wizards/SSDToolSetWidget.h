/*
 * Declares the widgets of a tool palette as nested layers. SSDToolSetWidget holds a scroll area
 * and a list of categories; a category pairs a header with a body, and the body keeps its tool
 * buttons in a grid layout. Tools enter through SSDToolSetCategory, which forwards them to its
 * body. Header labels and bodies also inherit a small plain class that handles drag scrolling, and
 * each is given the scroll area to move. The palette also keeps a table of toolsets and the name
 * of the current one.
 */
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

// Forward declarations are enough because this header uses these classes through pointers alone;
// code that calls into them must include their headers.
class QGridLayout;
class QMenu;
class QPushButton;
class QVBoxLayout;

// One palette tool: the texts that say what a click on the canvas places.
class SSDToolSetToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SSDToolSetToolButton(QWidget *parent = nullptr);
    ~SSDToolSetToolButton() override;

    // The five texts are plain storage: a setter emits no signal and leaves the button's look
    // alone, so setting the icon path does not by itself load an icon.
    QString categoryType() const { return m_categoryType; }
    void setCategoryType(const QString &text) { m_categoryType = text; }
    QString propertyType() const { return m_propertyType; }
    void setPropertyType(const QString &text) { m_propertyType = text; }
    QString userModel() const { return m_userModel; }
    void setUserModel(const QString &text) { m_userModel = text; }
    QString toolName() const { return m_toolName; }
    void setToolName(const QString &text) { m_toolName = text; }
    QString iconPath() const { return m_iconPath; }
    void setIconPath(const QString &text) { m_iconPath = text; }

public slots:
    // Arms the tool for the canvas.
    void slotClicked();

protected:
    // QEnterEvent is the Qt 6 parameter type. With override in place, a mismatch with the Qt in
    // use is a compile error, not a handler that silently stops being called.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_categoryType;
    QString m_propertyType;
    QString m_userModel;
    QString m_toolName;
    QString m_iconPath;
    bool m_overrideCursor = false;
};

// The palette's scroll area: its content always spans the visible width.
class SSDToolSetScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SSDToolSetScrollArea(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Scrolls the palette when dragged; shared by category titles and bodies.
class SSDToolSetDragScroller
{
public:
    explicit SSDToolSetDragScroller(QScrollArea *area) : m_area(area) {}

protected:
    // The class is no widget itself, so the widget being dragged is passed in as self. The methods
    // are protected: the inheriting widgets call them from their own mouse handlers.
    void dragPress(QWidget *self, const QPoint &position);
    void dragMove(const QPoint &position);
    void dragRelease(QWidget *self);
    void dragLeave(QWidget *self);

private:
    // QPointer turns null when the scroll area is destroyed, so test it before use.
    QPointer<QScrollArea> m_area;
    QPoint m_press;
};

// QLabel must stay the first base, since moc expects the QObject side first. The scroller is
// inherited privately, which keeps dragging out of the label's public interface.
class SSDToolSetHeaderLabel : public QLabel, private SSDToolSetDragScroller
{
    Q_OBJECT
public:
    SSDToolSetHeaderLabel(const QString &text, QScrollArea *area, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class SSDToolSetCategoryHeader : public QFrame
{
    Q_OBJECT
public:
    SSDToolSetCategoryHeader(const QString &name, QScrollArea *area, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }
    SSDToolSetHeaderLabel *label() const { return m_label; }

private:
    // Neither pointer has an initializer here, so the constructor must set both before button() or
    // label() is called.
    QPushButton *m_button;
    SSDToolSetHeaderLabel *m_label;
};

// The grid of a category's tools, in 26-pixel cells.
class SSDToolSetCategoryBody : public QWidget, private SSDToolSetDragScroller
{
    Q_OBJECT
public:
    // Cell size in pixels; four cells side by side, for example, take 104 pixels.
    static constexpr int kCell = 26;

    SSDToolSetCategoryBody(QScrollArea *area, QWidget *parent = nullptr);
    ~SSDToolSetCategoryBody() override;

    void addTool(SSDToolSetToolButton *button);
    void stretchLastColumn();
    void relayout();
    void setToolsChecked(bool state);
    // A reference to the live list, not a copy. Take a copy before a loop that may add tools,
    // because growing the list invalidates its iterators.
    const QList<SSDToolSetToolButton *> &toolButtons() const { return m_buttons; }
    QGridLayout *grid() const { return m_grid; }
    // At least one: a palette narrower than a cell still shows its tools.
    int columns() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void place(SSDToolSetToolButton *button);

    // A second guarded pointer to an area, needed because the one in the drag scroller is private
    // to that class.
    QPointer<QScrollArea> m_area;
    QGridLayout *m_grid;
    QList<SSDToolSetToolButton *> m_buttons;
    int m_count = 0;
    // Starts at -1, which is no grid column, since QGridLayout counts columns from 0.
    int m_stretchedColumn = -1;
    bool m_relayingOut = false;
};

class SSDToolSetCategory : public QWidget
{
    Q_OBJECT
public:
    SSDToolSetCategory(const QString &name, QScrollArea *area, QWidget *parent = nullptr);

    // Both calls go straight to the body, so it must exist before the first tool is added.
    void addTool(SSDToolSetToolButton *button) { m_body->addTool(button); }
    void stretchLastColumn() { m_body->stretchLastColumn(); }
    SSDToolSetCategoryHeader *header() const { return m_header; }
    SSDToolSetCategoryBody *body() const { return m_body; }
    QString name() const { return m_name; }
    bool isExpanded() const { return m_expanded; }

public slots:
    void slotHeaderClicked();

private:
    QString m_name;
    SSDToolSetCategoryHeader *m_header;
    SSDToolSetCategoryBody *m_body;
    // A category starts expanded. isExpanded() reports this flag and does not ask the body whether
    // it is visible.
    bool m_expanded = true;
};

// The designer palette: the tools of the current toolset, by category.
class SSDToolSetWidget : public QWidget
{
    Q_OBJECT
public:
    SSDToolSetWidget(QWidget *parent, int flags);
    ~SSDToolSetWidget() override;

    void buildToolsetList();
    void setToolsetTitle(const QString &name);
    // The current toolset's name.
    QString toolsetTitle() const { return m_currentToolset; }
    QString titleText() const;
    bool loadToolset(const QString &path);
    void reloadCurrentToolset();
    void addToolset(const QString &name, const QString &path);
    void removeToolset(const QString &name);
    // QMap holds one value per key and iterates in key order, so a name stands for a single
    // toolset and a walk over the table comes out sorted by name.
    const QMap<QString, QString> &toolsetTable() const { return m_toolsets; }
    void setToolsChecked(bool state);
    void toolButtonsOfCategoryType(const QString &type, QList<SSDToolSetToolButton *> &buttons) const;
    const QList<SSDToolSetCategory *> &categories() const { return m_categories; }
    QMenu *toolsetMenu() const { return m_menu; }
    QToolButton *toolsetButton() const { return m_toolsetButton; }
    SSDToolSetScrollArea *scrollArea() const { return m_scrollArea; }
    // User copies that could not be refreshed from the installation, kept.
    const QStringList &keptUserCopies() const { return m_keptUserCopies; }

    static QString wrapToolTip(const QString &text);

public slots:
    void slotOpenToolSetMenu();

private:
    void clearToolset();
    void rebuildMenu();
    void checkMenuEntry(const QString &name);
    // A view tool disarms the palette.
    void followViewTools();

    // The null defaults give the pointers a defined value until they are set.
    SSDToolSetScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_categoryLayout = nullptr;
    QList<SSDToolSetCategory *> m_categories;
    QMap<QString, QString> m_toolsets;
    QString m_currentToolset;
    QToolButton *m_toolsetButton = nullptr;
    QLabel *m_title = nullptr;
    QMenu *m_menu = nullptr;
    QStringList m_keptUserCopies;
    bool m_followingViewTools = false;
};
