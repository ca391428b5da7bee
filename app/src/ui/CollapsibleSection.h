#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A titled section whose content the user shows and hides with a disclosure toggle in the
// header. The toggle carries the title as its accessible name and reports itself as
// expandable, expanded or collapsed (and checked while expanded).
class CollapsibleSection : public QWidget
{
    Q_OBJECT

public:
    explicit CollapsibleSection(const QString &title, QWidget *parent = nullptr, bool expanded = false);

    QString title() const;
    void setTitle(const QString &title);

    // Takes the content (replacing and deleting an earlier one).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

    QToolButton *toggleButton() const { return m_toggle; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void refresh();

    QToolButton *m_toggle;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    bool m_expanded;
};
