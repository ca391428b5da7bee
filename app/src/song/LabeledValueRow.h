#pragma once

#include "ui/TextStyles.h"

#include <QWidget>

class QLabel;

// A title on the leading side and its value on the trailing side, in one text style.
class LabeledValueRow : public QWidget
{
    Q_OBJECT

public:
    LabeledValueRow(const QString &title, const QString &value, TextStyle style, QWidget *parent = nullptr);

    QString title() const;
    QString value() const;

private:
    QLabel *m_title;
    QLabel *m_value;
};
