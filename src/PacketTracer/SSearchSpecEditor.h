#pragma once

#include "PacketTracer/SDataTypeExplorer.h"

#include <QDialog>
#include <QFrame>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class SSearchCondition;
class SSearchValueEditor;

// The field picker of the Rule Editor: the record header and the file's
// protocol headers; picking a field yields the rule's key.
class SSearchKeyGenerator : public SDataTypeExplorer
{
    Q_OBJECT
public:
    explicit SSearchKeyGenerator(QWidget *parent = nullptr);
    ~SSearchKeyGenerator() override;
    QStringList protocolNames() const;
    QString searchKey() const;
    // The key an item stands for: "{Header}" or "{Body}{header name}" and one
    // braced label per level below.
    QString keyOf(QTreeWidgetItem *item) const;

signals:
    void newSearchKey(const QString &key);

public slots:
    void setDataTypes(const SDataTypeRegistry *registry) override;
    void enableElementInfo(bool) override {}
    void setProtocolNames(const QStringList &names, bool lowerCase);
    void setProtocolNames(const QStringList &names);
    void setSearchKey(const QString &key);
    void currentItemChanged(QTreeWidgetItem *item);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Chooses a rule's operator; the string editor also its case sensitivity.
class SSearchConditionEditor : public QFrame
{
    Q_OBJECT
public:
    explicit SSearchConditionEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    QComboBox *operatorBox() const { return m_box; }

public slots:
    virtual void setDataType(const SDataType *type) { m_type = type; }
    virtual void setCondition(SSearchCondition *condition);
    virtual bool isModified() const { return m_modified; }
    virtual void showCondition() = 0;

signals:
    void changed();

protected:
    const SDataType *m_type = nullptr;
    SSearchCondition *m_condition = nullptr;
    bool m_modified = false;
    QComboBox *m_box;
};

class SNumericalSearchConditionEditor : public SSearchConditionEditor
{
    Q_OBJECT
public:
    explicit SNumericalSearchConditionEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void showCondition() override;

public slots:
    void slotActivated(int index);
};

class SStringSearchConditionEditor : public SSearchConditionEditor
{
    Q_OBJECT
public:
    explicit SStringSearchConditionEditor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void showCondition() override;
    QCheckBox *caseBox() const { return m_case; }

public slots:
    void slotActivated(int index);
    void slotToggled(bool on);

private:
    QCheckBox *m_case;
};

SSearchConditionEditor *createSearchConditionEditor(const SDataType *type, QWidget *parent = nullptr,
                                                    Qt::WindowFlags flags = {});

// The Rule Editor: composes one search or filter rule.
class SSearchSpecEditor : public QDialog
{
    Q_OBJECT
public:
    explicit SSearchSpecEditor(QWidget *parent = nullptr);
    ~SSearchSpecEditor() override;

    QString searchKey() const;
    SSearchCondition *condition() const;
    QString value() const;
    QStringList valueList() const;
    bool isValueList() const;
    // The type of the picked field (none before a field is picked).
    const SDataType *fieldType() const;

    SSearchKeyGenerator *keyGenerator() const;
    SSearchConditionEditor *conditionEditor() const;
    SSearchValueEditor *valueEditor() const;
    QGroupBox *conditionGroup() const;
    QPushButton *okButton() const;

public slots:
    void newSearchKey(const QString &key);
    void conditionChanged();
    void valueChanged();

private:
    void connectValueEditor();

    struct Private;
    std::unique_ptr<Private> d;
};
