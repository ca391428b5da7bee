#pragma once

#include "bridge/OptionalFeature.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QGroupBox>
#include <QPointer>
#include <optional>

class BackendViewModel;
class OptionalFeatureDelegate;
class ProgressRow;
class QLabel;
class QListView;
class QTimer;
template <typename R>
class RecordListModel;

// The "Optional Features" group: the features the backend reports, with an install for a
// missing one after the user confirms, the backend's progress while it installs, and the
// install's error line.
class OptionalFeaturesGroup : public QGroupBox
{
    Q_OBJECT

public:
    OptionalFeaturesGroup(BackendViewModel *backend, Seams seams, QWidget *parent = nullptr);
    ~OptionalFeaturesGroup() override;

    const std::optional<QString> &installError() const { return m_installError; }

    // Asks to install a feature (what its Install button does).
    void requestInstall(const OptionalFeature &feature);

    QListView *list() const { return m_list; }
    OptionalFeatureDelegate *delegate() const { return m_delegate; }
    // The Install button of a row, in the list's viewport.
    QRect installButtonRect(int row) const;

private:
    QCoro::Task<> doInstall(OptionalFeature feature);
    void refresh();
    void fitList();

    QPointer<BackendViewModel> m_backend;
    Seams m_seams;
    std::optional<QString> m_installError;
    RecordListModel<OptionalFeature> *m_model;
    OptionalFeatureDelegate *m_delegate;
    QWidget *m_placeholder;
    QListView *m_list;
    ProgressRow *m_progress;
    QWidget *m_errorLine;
    QLabel *m_errorText;
    QTimer *m_spin;
    int m_angle = 0;
};
