/*
 * Shows the backend's optional features as rows, lets the user install a missing one after
 * confirming, and reports that install's progress and failure. Every backend signal that matters
 * (feature list, installing extra, connection, progress message and percent) leads to refresh.
 * refresh switches between the placeholder and the list, has showFeatures reconcile the rows, and
 * updates the progress row and the error line. requestInstall checks the state and asks the user,
 * then starts the doInstall coroutine without awaiting it. The outcome is kept in m_installError
 * and shown by the next refresh.
 */
#include "OptionalFeaturesGroup.h"

#include "bridge/BackendViewModel.h"
#include "settings/OptionalFeatureRow.h"
#include "settings/SettingsWidgets.h"
#include "ui/FailureNotice.h"
#include "ui/Color.h"
#include "ui/FocusChain.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/ProgressSpinner.h"
#include "ui/core/ErrorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OptionalFeaturesGroup::OptionalFeaturesGroup(BackendViewModel *backend, Seams seams, QWidget *parent)
    : QGroupBox(u"Optional Features"_s, parent), m_backend(backend), m_seams(std::move(seams))
{
    setObjectName(u"featuresGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 12);

    QLabel *caption = Labels::make(u"Install additional capabilities. These download extra Python packages into the "
                                   u"app’s bundled environment — no Homebrew or terminal needed."_s,
                                   TextStyle::Caption, TextForeground::Secondary, this);
    caption->setWordWrap(true);
    stack->addWidget(caption);

    m_placeholder = new QWidget(this);
    auto *placeholder = new QHBoxLayout(m_placeholder);
    placeholder->setContentsMargins(0, 0, 0, 0);
    placeholder->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, m_placeholder), 0, Qt::AlignVCenter);
    placeholder->addWidget(
        Labels::make(u"Checking features…"_s, TextStyle::Caption, TextForeground::Secondary, m_placeholder), 0,
        Qt::AlignVCenter);
    placeholder->addStretch(1);
    stack->addWidget(m_placeholder);

    m_list = new QWidget(this);
    m_list->setObjectName(u"featureList"_s);
    m_list->setAccessibleName(u"Optional Features"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    stack->addWidget(m_list);

    m_progress = new ProgressRow(this, ProgressRow::TextPlacement::Above);
    m_progress->setObjectName(u"installProgress"_s);
    TextStyles::apply(m_progress->label(), TextStyle::Caption);
    m_progress->setVisible(false);
    stack->addWidget(m_progress);

    m_errorLine = new FailureNotice(this);
    m_errorLine->setTextStyle(TextStyle::Caption);
    m_errorLine->label()->setObjectName(u"installError"_s);
    stack->addWidget(m_errorLine);

    // With no backend nothing is connected, so the group stays as the first refresh left it: the
    // placeholder showing, because a null backend counts as an empty feature list.
    if (backend) {
        connect(backend, &BackendViewModel::optionalFeaturesChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::installingExtraChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::isConnectedChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::progressMessageChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::progressPercentChanged, this, &OptionalFeaturesGroup::refresh);
    }
    // Run once here so the widgets match the backend before any signal arrives.
    refresh();
}

OptionalFeaturesGroup::~OptionalFeaturesGroup() = default;

// Walks the layout rather than m_rows, so the result is in on-screen order. Rows being deleted
// were already taken out of the layout, and any item that is not a row fails the cast, so neither
// is returned.
QList<OptionalFeatureRow *> OptionalFeaturesGroup::rows() const
{
    QList<OptionalFeatureRow *> ordered;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto *row = qobject_cast<OptionalFeatureRow *>(m_listLayout->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

void OptionalFeaturesGroup::requestInstall(const OptionalFeature &feature)
{
    // The same conditions are checked before the question and again after it: a backend is
    // present, it is connected, no extra is installing, and the feature is not installed.
    const auto canInstall = [this, &feature] {
        return m_backend && m_backend->isConnected() && !m_backend->installingExtra() && !feature.installed;
    };
    if (!canInstall())
        return;
    // Installing makes the backend download and run packages: the user confirms first, and
    // only a deliberate choice installs (Cancel is the default).
    MessageBoxes::Message question;
    question.icon = MessageBoxes::Icon::Question;
    question.title = u"Install "_s + feature.name + u"?"_s;
    question.text = u"Install "_s + feature.name + u"?"_s;
    question.informativeText = u"The backend will download the Python packages of the “"_s + feature.pipExtra
        + u"” extra and install them into its environment."_s;
    question.buttons = {{u"Install"_s, MessageBoxes::Role::Accept}, {u"Cancel"_s, MessageBoxes::Role::Cancel, true}};
    // ask returns the index of the chosen button, so only 0, the Install button, goes on; Cancel,
    // at index 1, returns here.
    if (m_seams.messageBoxes().ask(this, question) != 0)
        return;
    // The list may have changed while the question was open.
    if (!canInstall())
        return;
    // The old failure is cleared and shown cleared before the new install starts. doInstall is not
    // awaited, so requestInstall returns while the install runs.
    m_installError.reset();
    refresh();
    doInstall(feature);
}

// Takes the feature by value so the coroutine keeps its own copy after the caller's reference is
// gone. The QPointer lets it stop without touching anything if the group was destroyed during the
// await. A failure is kept as "name: reason", for example "Speech: timeout". Progress is not
// handled here; it arrives through the backend's signals.
QCoro::Task<> OptionalFeaturesGroup::doInstall(OptionalFeature feature)
{
    QPointer<OptionalFeaturesGroup> self(this);
    QString failure;
    bool failed = false;
    try {
        auto install = m_backend->installOptionalDep(feature.pipExtra);
        co_await install;
    } catch (...) {
        failed = true;
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failed)
        m_installError = feature.name + u": "_s + failure;
    refresh();
}

// The progress row shows only while an extra is installing and the backend has a message. The
// percent is scaled to a fraction, so 40 becomes 0.4.
void OptionalFeaturesGroup::refresh()
{
    const BackendViewModel *backend = m_backend;
    const bool empty = !backend || backend->optionalFeatures().isEmpty();
    m_placeholder->setVisible(empty);
    m_list->setVisible(!empty);
    showFeatures();

    const bool installing = backend && backend->installingExtra().has_value();
    const QString message = backend ? backend->progressMessage() : QString();
    m_progress->setVisible(installing && !message.isEmpty());
    m_progress->setText(message);
    m_progress->setProgress(backend ? backend->progressPercent() / 100.0 : 0);

    m_errorLine->setFailure(m_installError);
}

// Each feature takes its row out of m_rows by id, or gets a new row, so whatever is left in m_rows
// afterwards belongs to features that are no longer reported.
void OptionalFeaturesGroup::showFeatures()
{
    const BackendViewModel *backend = m_backend;
    const QList<OptionalFeature> features = backend ? backend->optionalFeatures() : QList<OptionalFeature>();
    const std::optional<QString> installing = backend ? backend->installingExtra() : std::nullopt;
    const bool connected = backend && backend->isConnected();

    QHash<QString, OptionalFeatureRow *> kept;
    for (qsizetype i = 0; i < features.size(); ++i) {
        const OptionalFeature &feature = features[i];
        OptionalFeatureRow *row = m_rows.take(feature.id);
        if (!row) {
            row = new OptionalFeatureRow(m_list);
            row->show(); // at once, not when the layout gets to it
            connect(row, &OptionalFeatureRow::installRequested, this, &OptionalFeaturesGroup::requestInstall);
        }
        // An installed feature shows as installed even while its extra installs. Otherwise the row
        // whose pipExtra equals the installing extra shows as installing. Install buttons are
        // enabled only while the backend is connected and no install runs.
        const auto trailing = feature.installed ? OptionalFeatureRow::Trailing::installed
            : installing == feature.pipExtra    ? OptionalFeatureRow::Trailing::installing
                                                : OptionalFeatureRow::Trailing::install;
        row->setFeature(feature, trailing, connected && !installing);
        // Only the last row hides its divider; of three rows, only the third.
        row->setDividerShown(i + 1 < features.size());
        // A row is moved only when it is out of place; a row already at index i is left untouched.
        if (m_listLayout->indexOf(row) != int(i)) {
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(int(i), row);
        }
        kept.insert(feature.id, row);
    }
    // Later: the row may be the one whose button is asking for its install right now.
    for (OptionalFeatureRow *gone : std::as_const(m_rows)) {
        m_listLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // From now on, kept, which holds just the rows of the current features, is the lookup table
    // for the next call.
    m_rows = kept;
    // Tab reaches the rows' buttons where they show, before what follows the list.
    QList<QWidget *> ordered;
    for (OptionalFeatureRow *row : rows())
        ordered.append(row);
    FocusChain::placeAfter(m_list, ordered);
}
