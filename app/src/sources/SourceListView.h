#pragma once

#include <QListView>
#include <QMap>
#include <QPersistentModelIndex>

#include "bridge/models/RecordListModel.h"
#include "bridge/records/ContentSourceInfo.h"

class QToolButton;
class SourceRowDelegate;

// The article sources as a painted list (SourceRowDelegate) that is as tall as its rows
// (the screen's pane scrolls). Three buttons show at the trailing edge of the row under the
// pointer, or, for the keyboard, of the current row while the list or the buttons hold the
// focus (Tab from the list reaches them): pause or resume, edit, remove; each reports the
// record its row shows at the moment of the press.
class SourceListView : public QListView
{
    Q_OBJECT

public:
    explicit SourceListView(QWidget *parent = nullptr);

    void setSourceModel(RecordListModel<ContentSourceInfo> *model);
    SourceRowDelegate *rowDelegate() const { return m_delegate; }

    // The sources whose last refresh failed (source id → reason), told on their rows.
    void setRefreshFailures(const QMap<QString, QString> &failures);
    std::optional<QString> refreshFailure(const QString &sourceId) const;

    // The row under the pointer, -1 when none.
    int hoveredRow() const;
    // The row the buttons are shown for, -1 when none.
    int actionRow() const;
    // The buttons' holder (shown over their row).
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool focusWithin() const;
    void focusMoved(QWidget *old, QWidget *now);
    // The pointer left the rows or the buttons: unless it went from one onto the other, the
    // buttons go (or stay with the keyboard's row).
    void pointerLeft();
    void setActionRow(const QModelIndex &index);
    void placeActions();
    void fitHeight();
    const ContentSourceInfo *actionSource() const;

    RecordListModel<ContentSourceInfo> *m_model = nullptr;
    SourceRowDelegate *m_delegate;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_actionRow;
    QMap<QString, QString> m_failures;
    QWidget *m_actions;
    QToolButton *m_toggle;
    QToolButton *m_edit;
    QToolButton *m_remove;
};
