#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include "bridge/models/RecordListModel.h"
#include "bridge/records/ContentSourceInfo.h"

class QToolButton;
class SourceRowDelegate;

// The article sources as a painted list (SourceRowDelegate) that is as tall as its rows
// (the screen's pane scrolls). While the pointer is over a row, three buttons show at its
// trailing edge: pause or resume, edit, remove; each reports the record the row shows at
// the moment of the press.
class SourceListView : public QListView
{
    Q_OBJECT

public:
    explicit SourceListView(QWidget *parent = nullptr);

    void setSourceModel(RecordListModel<ContentSourceInfo> *model);
    SourceRowDelegate *rowDelegate() const { return m_delegate; }

    // The row under the pointer, -1 when none.
    int hoveredRow() const;
    // The hover buttons' holder (shown over the hovered row).
    QWidget *actions() const { return m_actions; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void toggleRequested(const ContentSourceInfo &source);
    void editRequested(const ContentSourceInfo &source);
    void removeRequested(const ContentSourceInfo &source);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovered(const QModelIndex &index);
    void placeActions();
    void fitHeight();
    const ContentSourceInfo *hoveredSource() const;

    RecordListModel<ContentSourceInfo> *m_model = nullptr;
    SourceRowDelegate *m_delegate;
    QPersistentModelIndex m_hovered;
    QWidget *m_actions;
    QToolButton *m_toggle;
    QToolButton *m_edit;
    QToolButton *m_remove;
};
