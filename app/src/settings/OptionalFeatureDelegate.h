#pragma once

#include "bridge/OptionalFeature.h"

#include <QPointer>
#include <QStyledItemDelegate>

class BackendViewModel;

// Paints one optional feature: its state symbol, name and description, and at the trailing
// edge "Installed", a turning spinner with "Installing…", or an "Install" button; a divider
// follows every row but the last. Pressing the button (or Space/Return on the row) asks for
// the install.
class OptionalFeatureDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Trailing { installed, installing, install };

    explicit OptionalFeatureDelegate(BackendViewModel *backend, QObject *parent = nullptr);

    // The trailing control of a feature while the backend is in its current state.
    Trailing trailingOf(const OptionalFeature &feature) const;
    // Whether the Install button of a feature would act now.
    bool canInstall(const OptionalFeature &feature) const;
    // Where the Install button sits in a row's rectangle.
    QRect buttonRect(const QRect &rowRect, const QFont &font) const;
    // The spinner's turn, in degrees (advanced by the view's timer).
    void setSpinnerAngle(int degrees) { m_angle = degrees; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void installRequested(const OptionalFeature &feature);

private:
    QPointer<BackendViewModel> m_backend;
    int m_angle = 0;
};
