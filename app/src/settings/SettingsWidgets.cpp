#include "SettingsWidgets.h"

#include "ui/FormRow.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QLineEdit *SettingsWidgets::lineEdit(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(false);
    return edit;
}

QLineEdit *SettingsWidgets::secureEdit(const QString &placeholder, QWidget *parent)
{
    QLineEdit *edit = lineEdit(placeholder, parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

QWidget *SettingsWidgets::symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
                                      QWidget *parent, QLabel **label)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int size = QFontMetrics(TextStyles::font(style)).height();
    layout->addWidget(new SymbolView(symbol, size, color, row), 0, Qt::AlignVCenter);
    QLabel *textLabel = Labels::colored(text, style, color, row);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel, 1, Qt::AlignVCenter);
    if (label)
        *label = textLabel;
    return row;
}

QVBoxLayout *SettingsWidgets::groupStack(QGroupBox *group, int spacing)
{
    auto *stack = new QVBoxLayout(group);
    stack->setSpacing(spacing);
    const QMargins m = stack->contentsMargins();
    stack->setContentsMargins(m.left(), m.top() + 4, m.right(), m.bottom() + 4);
    return stack;
}

QWidget *SettingsWidgets::divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void SettingsWidgets::alignLabels(QWidget *container)
{
    const QList<FormRow *> rows = container->findChildren<FormRow *>();
    int width = 0;
    for (const FormRow *row : rows)
        width = std::max(width, row->label()->sizeHint().width());
    for (FormRow *row : rows)
        row->setLabelWidth(width);
}
