#pragma once

#include <QWidget>

class QLabel;

// A labelled field: the label (its buddy is the field) at a common width, then the field.
// A field without an accessible name of its own takes the label's text.
class FormRow : public QWidget
{
    Q_OBJECT

public:
    FormRow(const QString &label, QWidget *field, QWidget *parent = nullptr);

    QString labelText() const;
    QLabel *label() const { return m_label; }
    QWidget *field() const { return m_field; }

    // The width of the label column, so rows stacked in a column line up.
    void setLabelWidth(int width);

private:
    QLabel *m_label;
    QWidget *m_field;
};
