#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class S3DObject;

// One entry of a heads-up display's legend: a label and the symbol drawn
// beside it. The entry owns its symbol and destroys it with itself; the
// display that lists the entry owns the entry.
class SHUDisplayDataComponent : public QObject
{
    Q_OBJECT
public:
    SHUDisplayDataComponent();
    ~SHUDisplayDataComponent() override;

    void setLabel(const QString &label) { m_label = label; }
    QString label() const { return m_label; }
    // A null symbol is ignored: an entry keeps the symbol it has.
    void setSymbol(S3DObject *symbol);
    S3DObject *symbol() const { return m_symbol.data(); }
    bool hasSymbol() const { return m_hasSymbol; }

private:
    QString m_label;
    QPointer<S3DObject> m_symbol;
    bool m_hasSymbol = false;
};
