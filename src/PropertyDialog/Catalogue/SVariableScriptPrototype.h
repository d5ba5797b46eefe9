#pragma once

#include <QObject>
#include <QPointer>

class SVariable;

// The script face of one parameter, published to condition scripts as
// "scriptInterface": compares a keyword's values against a text.
class SVariableScriptPrototype : public QObject
{
    Q_OBJECT

public:
    explicit SVariableScriptPrototype(SVariable *variable = nullptr, QObject *parent = nullptr);

    void setVariable(SVariable *variable) { m_variable = variable; }
    SVariable *variable() const { return m_variable.data(); }

    // True when one parameter of the key (or, without any, one stored entry)
    // has the value, letter case ignored.
    Q_INVOKABLE bool anyEqualsTo(const QString &key, const QString &value) const;
    // True when every parameter of the key has the value; false for none.
    Q_INVOKABLE bool allEqualsTo(const QString &key, const QString &value) const;

private:
    bool compare(const QString &key, const QString &value, bool all) const;

    QPointer<SVariable> m_variable;
};
