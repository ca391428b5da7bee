#pragma once

#include "bridge/OptionalFeature.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <optional>

class FailureNotice;
class BackendViewModel;
class OptionalFeatureRow;
class ProgressRow;
class QLabel;
class QVBoxLayout;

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

    // The rows, one per feature in the backend's order.
    QWidget *list() const { return m_list; }
    QList<OptionalFeatureRow *> rows() const;

private:
    QCoro::Task<> doInstall(OptionalFeature feature);
    void refresh();
    // Rows follow the features by id, so a row (and its focus) stays with its feature.
    void showFeatures();

    QPointer<BackendViewModel> m_backend;
    Seams m_seams;
    std::optional<QString> m_installError;
    QWidget *m_placeholder;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QHash<QString, OptionalFeatureRow *> m_rows;
    ProgressRow *m_progress;
    FailureNotice *m_errorLine;
};
