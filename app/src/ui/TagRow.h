#pragma once

#include <QStringList>
#include <QWidget>

class FlowLayout;
class TagChip;

// A row of tag chips that wraps onto further lines (FlowLayout). The owner keeps the
// tags: a chip's remove button only asks for the removal (removeRequested), and
// setTags() shows the new list.
class TagRow : public QWidget
{
    Q_OBJECT

public:
    explicit TagRow(QWidget *parent = nullptr);

    QStringList tags() const;
    void setTags(const QStringList &tags);

    // Whether the chips offer a remove button / toggle their selection on a click.
    void setRemovable(bool removable);
    bool isRemovable() const { return m_removable; }
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }

    QStringList selectedTags() const;
    void setSelectedTags(const QStringList &tags);

    // A widget that stays after the last chip (the row takes it over); none removes it.
    void setTrailingWidget(QWidget *widget);
    QWidget *trailingWidget() const { return m_trailing; }

    QList<TagChip *> chips() const { return m_chips; }
    TagChip *chip(const QString &tag) const;

Q_SIGNALS:
    void removeRequested(const QString &tag);
    void tagClicked(const QString &tag);
    void selectionChanged(const QStringList &selected);

private:
    TagChip *makeChip(const QString &tag);

    FlowLayout *m_flow;
    QList<TagChip *> m_chips;
    QWidget *m_trailing = nullptr;
    bool m_removable = false;
    bool m_selectable = false;
};
