/*
 * Declares the value side of a search rule: a common editor interface, three editors behind it, a
 * keystroke validator and a factory that picks an editor by condition. The base class refuses its
 * condition and answers with empty values, so a concrete editor overrides what it supports.
 * isValueList() tells a caller which pair to use, value() and setValue() or valueList() and
 * setValueList(). Type and condition are only stored by their setters, and changed() is the one
 * signal declared for reporting edits.
 */
#pragma once

#include <QFrame>
#include <QStringList>
#include <QValidator>

class QLineEdit;
class QPushButton;
class QTableWidget;
class SDataType;
class SSearchCondition;

// Vets a rule value keystroke by keystroke against the field's data type.
class SValidator : public QValidator
{
    Q_OBJECT
public:
    explicit SValidator(const SDataType *type, QObject *parent = nullptr);
    // Being const, this can't set the three flags below, so they have to be settled before the
    // first keystroke arrives.
    State validate(QString &input, int &pos) const override;

private:
    // A plain pointer that no destructor here deletes; the type must stay valid for as long as the
    // validator uses it.
    const SDataType *m_type;
    bool m_numeric = false;
    bool m_floating = false;
    bool m_string = false;
};

// Takes a rule's value; which editor is used follows the rule's condition.
class SSearchValueEditor : public QFrame
{
    Q_OBJECT
public:
    explicit SSearchValueEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void setDataType(const SDataType *type) { m_type = type; }
    void setCondition(SSearchCondition *condition) { m_condition = condition; }
    const SDataType *dataType() const { return m_type; }
    SSearchCondition *condition() const { return m_condition; }

    virtual void setUp() {}
    virtual bool acceptsCondition() const { return false; }
    virtual bool isValueList() const { return false; }
    virtual QString value() const { return QString(); }
    virtual QStringList valueList() const { return {}; }
    virtual void setValue(const QString &) {}
    // Silently ignored by the simple editor. The range and list editors likewise ignore setValue()
    // and return an empty value().
    virtual void setValueList(const QStringList &) {}

signals:
    void changed();

protected:
    // Both are null until set, and no destructor here deletes them, so they must outlive their use
    // by the editor.
    const SDataType *m_type = nullptr;
    SSearchCondition *m_condition = nullptr;
};

class SSimpleSearchValueEditor : public SSearchValueEditor
{
    Q_OBJECT
public:
    explicit SSimpleSearchValueEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void setUp() override;
    bool acceptsCondition() const override;
    QString value() const override { return m_value; }
    void setValue(const QString &value) override;
    QLineEdit *lineEdit() const { return m_edit; }

public slots:
    void textChanged(const QString &text);

private:
    QLineEdit *m_edit;
    // value() returns this copy, not the text of the line edit, so the two have to be kept in
    // step.
    QString m_value;
};

class SRangeSearchValueEditor : public SSearchValueEditor
{
    Q_OBJECT
public:
    explicit SRangeSearchValueEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void setUp() override;
    bool acceptsCondition() const override;
    bool isValueList() const override { return true; }
    QStringList valueList() const override;
    void setValueList(const QStringList &values) override;
    QLineEdit *minimumEdit() const { return m_min; }
    QLineEdit *maximumEdit() const { return m_max; }

public slots:
    void editingDone(const QString &text);

private:
    // The two line edits are the only state; unlike the simple editor, no copy of their text is
    // held.
    QLineEdit *m_min;
    QLineEdit *m_max;
};

class SListSearchValueEditor : public SSearchValueEditor
{
    Q_OBJECT
public:
    explicit SListSearchValueEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void setUp() override;
    bool acceptsCondition() const override;
    bool isValueList() const override { return true; }
    QStringList valueList() const override;
    void setValueList(const QStringList &values) override;
    // Only stores the flag; tables that are already filled don't change.
    void setProtocolField(bool protocol) { m_protocol = protocol; }
    QTableWidget *allChoices() const { return m_all; }
    QTableWidget *selectedChoices() const { return m_selected; }

public slots:
    void add();
    void remove();
    void addAll();
    void removeAll();

private:
    // Appends a row to the end of the table.
    static void appendRow(QTableWidget *to, const QString &id, const QString &text);
    void moveRow(QTableWidget *from, int row, QTableWidget *to);
    void moveEveryRow(QTableWidget *from, QTableWidget *to);
    // The current row of one table to the other, which is then sorted.
    bool moveCurrentRow(QTableWidget *from, QTableWidget *to);

    bool m_protocol = true;
    QTableWidget *m_all;
    QTableWidget *m_selected;
};

// The value editor for a condition, or none for a condition it cannot edit.
SSearchValueEditor *createSearchValueEditor(SSearchCondition *condition, bool protocolField, const SDataType *type,
                                            QWidget *parent = nullptr, Qt::WindowFlags flags = {});
