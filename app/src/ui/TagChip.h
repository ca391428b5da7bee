#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>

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

    // The chip's colour: text, remove glyph and fill (the brand accent until set).
    void setTint(const QColor &tint);
    // Accessibility texts that take the place of the defaults (the text, "Remove " + the text).
    void setAccessibleTexts(const QString &name, const QString &hint, const QString &removeName);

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
    QColor m_tint;
    std::optional<std::array<QString, 3>> m_accessibleTexts;
};
