#include "OptionalFeaturesGroup.h"

#include "bridge/BackendViewModel.h"
#include "bridge/models/RecordListModel.h"
#include "settings/OptionalFeatureDelegate.h"
#include "settings/SettingsWidgets.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/ProgressSpinner.h"
#include "ui/core/ErrorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OptionalFeaturesGroup::OptionalFeaturesGroup(BackendViewModel *backend, Seams seams, QWidget *parent)
    : QGroupBox(u"Optional Features"_s, parent),
      m_backend(backend),
      m_seams(std::move(seams)),
      m_model(new RecordListModel<OptionalFeature>([](const OptionalFeature &f) { return f.id; }, this)),
      m_delegate(new OptionalFeatureDelegate(backend, this)),
      m_spin(new QTimer(this))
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

    m_model->setDisplayText([this](const OptionalFeature &f) -> QString {
        const auto trailing = m_delegate->trailingOf(f);
        const QString state = trailing == OptionalFeatureDelegate::Trailing::installed ? u"Installed"_s
            : trailing == OptionalFeatureDelegate::Trailing::installing                ? u"Installing…"_s
                                                                                       : u"Install"_s;
        return f.name + u", "_s + f.description + u", "_s + state;
    });
    m_list = new QListView(this);
    m_list->setObjectName(u"featureList"_s);
    m_list->setAccessibleName(u"Optional Features"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setUniformItemSizes(true);
    stack->addWidget(m_list);

    m_progress = new ProgressRow(this, ProgressRow::TextPlacement::Above);
    m_progress->setObjectName(u"installProgress"_s);
    TextStyles::apply(m_progress->label(), TextStyle::Caption);
    m_progress->setVisible(false);
    stack->addWidget(m_progress);

    m_errorLine = SettingsWidgets::symbolLabel(u"exclamationmark.triangle"_s, QString(), TextStyle::Caption,
                                               Color::red(), this, &m_errorText);
    m_errorText->setObjectName(u"installError"_s);
    m_errorLine->setVisible(false);
    stack->addWidget(m_errorLine);

    connect(m_delegate, &OptionalFeatureDelegate::installRequested, this, &OptionalFeaturesGroup::requestInstall);
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        m_list->viewport()->update();
    });
    if (backend) {
        m_model->follow(backend, &BackendViewModel::optionalFeaturesChanged, &BackendViewModel::optionalFeatures);
        connect(backend, &BackendViewModel::optionalFeaturesChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::installingExtraChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::isConnectedChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::progressMessageChanged, this, &OptionalFeaturesGroup::refresh);
        connect(backend, &BackendViewModel::progressPercentChanged, this, &OptionalFeaturesGroup::refresh);
    }
    refresh();
}

OptionalFeaturesGroup::~OptionalFeaturesGroup() = default;

QRect OptionalFeaturesGroup::installButtonRect(int row) const
{
    return m_delegate->buttonRect(m_list->visualRect(m_model->index(row)), m_list->font());
}

void OptionalFeaturesGroup::requestInstall(const OptionalFeature &feature)
{
    if (!m_backend || !m_delegate->canInstall(feature))
        return;
    // Installing makes the backend download and run packages: the user confirms first.
    MessageBoxes::Message question;
    question.icon = MessageBoxes::Icon::Question;
    question.title = u"Install "_s + feature.name + u"?"_s;
    question.text = u"Install "_s + feature.name + u"?"_s;
    question.informativeText = u"The backend will download the Python packages of the “"_s + feature.pipExtra
        + u"” extra and install them into its environment."_s;
    question.buttons = {{u"Install"_s, MessageBoxes::Role::Accept}, {u"Cancel"_s, MessageBoxes::Role::Cancel}};
    if (m_seams.messageBoxes().ask(this, question) != 0)
        return;
    // The list may have changed while the question was open.
    if (!m_backend || !m_delegate->canInstall(feature))
        return;
    m_installError.reset();
    refresh();
    doInstall(feature);
}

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

void OptionalFeaturesGroup::refresh()
{
    const BackendViewModel *backend = m_backend;
    const bool empty = !backend || backend->optionalFeatures().isEmpty();
    m_placeholder->setVisible(empty);
    m_list->setVisible(!empty);
    fitList();
    m_list->viewport()->update();
    // Repaint texts of the accessibility rows.
    if (m_model->rowCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1), {Qt::DisplayRole});

    const bool installing = backend && backend->installingExtra().has_value();
    if (installing && !m_spin->isActive())
        m_spin->start();
    else if (!installing)
        m_spin->stop();
    const QString message = backend ? backend->progressMessage() : QString();
    m_progress->setVisible(installing && !message.isEmpty());
    m_progress->setText(message);
    m_progress->setProgress(backend ? backend->progressPercent() / 100.0 : 0);

    m_errorLine->setVisible(m_installError.has_value());
    m_errorText->setText(m_installError.value_or(QString()));
}

void OptionalFeaturesGroup::fitList()
{
    int height = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_list->sizeHintForRow(row);
    m_list->setFixedHeight(height + 2 * m_list->frameWidth());
}
