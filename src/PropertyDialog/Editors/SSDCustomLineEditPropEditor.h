#pragma once

#include <QLineEdit>
#include <QMetaType>
#include <QPointer>

class QValidator;
class SSDAbstractCustomWidgetPropEditor;

// The number field of the numeric value editors. It checks its own text
// against its range when it loses the focus: an out-of-range entry the user
// typed is answered with a message and replaced by a good value; text the
// program set is never checked.
class SSDCustomLineEditPropEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit SSDCustomLineEditPropEditor(QWidget *parent = nullptr);

    // The validator stays the caller's; kind is QMetaType::Int or Double.
    void setRangeValidator(const QValidator *validator, QMetaType::Type kind);
    void setInvalidMessage(const QString &message) { m_invalidMessage = message; }
    QString invalidMessage() const { return m_invalidMessage; }

    QString fallbackText;

    bool userEdited() const { return m_userEdited; }
    // Whether the text passes the range check.
    bool isAcceptable(const QString &text) const;

public slots:
    void slotTextEdited(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Applies the check; true when the text was replaced.
    bool checkRange();
    QString restoredText() const;

    QString m_invalidMessage;
    QMetaType::Type m_kind = QMetaType::UnknownType;
    QPointer<const QValidator> m_validator;
    bool m_userEdited = false;
    QPointer<SSDAbstractCustomWidgetPropEditor> m_owner;
};
