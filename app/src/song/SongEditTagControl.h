#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The add-tag control at the end of the edit form's tag row: the button "Add Tag", or,
// while a tag is being added, a name field with a confirm and a cancel button. The form
// owns the tag list: Return in the field and the confirm button ask it to commit the name.
class SongEditTagControl : public QWidget
{
    Q_OBJECT

public:
    explicit SongEditTagControl(QWidget *parent = nullptr);

    bool isAddingTag() const { return m_adding; }
    void setAddingTag(bool adding);
    QString newTagText() const;
    void setNewTagText(const QString &text);
    // Closed and empty.
    void reset();

    QLineEdit *field() const { return m_field; }
    QToolButton *addButton() const { return m_add; }

Q_SIGNALS:
    void commitRequested();

protected:
    // Escape in the name field closes the field, and only the field.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *m_add;
    QWidget *m_fieldGroup;
    QLineEdit *m_field;
    bool m_adding = false;
};
