#pragma once

#include <QDialog>
#include <QStringList>

class FailureNotice;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The sheet in which the user pastes a text with a title and a category. It keeps what
// was typed between openings; the host clears it after a successful add.
class PasteTextSheet : public QDialog
{
    Q_OBJECT

public:
    explicit PasteTextSheet(const QStringList &categories, QWidget *parent = nullptr);

    QString title() const;
    QString text() const;
    QString category() const;
    // Empties the title and the text (the category stays).
    void clearTexts();
    // While an add runs, its button is disabled.
    void setAdding(bool adding);
    // A failed add is said in the sheet, beside its buttons; the next add clears it.
    void showFailure(const QString &text);
    void clearFailure();
    FailureNotice *failureNotice() const { return m_failure; }

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *textEditor() const { return m_text; }
    QComboBox *categoryPicker() const { return m_category; }
    QPushButton *addButton() const { return m_add; }

Q_SIGNALS:
    void addRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshAddButton();

    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    QComboBox *m_category;
    QPushButton *m_add;
    FailureNotice *m_failure;
    bool m_adding = false;
    bool m_sayingLimit = false;
};
