#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A tag in a capsule: its text, an optional remove button, and a selected state drawn
// as a filled capsule. A click (or Space/Enter with focus) emits clicked() and, when the
// chip is selectable, toggles the selection.
class TagChip : public QWidget
{
    Q_OBJECT

public:
    explicit TagChip(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    bool isRemovable() const { return m_removable; }
    void setRemovable(bool removable);
    QToolButton *removeButton() const { return m_remove; }

    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

Q_SIGNALS:
    void clicked();
    void removeRequested();
    void selectedChanged(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void activate();
    void refresh();

    QLabel *m_label;
    QToolButton *m_remove;
    bool m_removable = false;
    bool m_selectable = false;
    bool m_selected = false;
};
