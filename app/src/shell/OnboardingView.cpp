/*
 * Builds the first-run wizard as four pages in a stacked widget, with a row of step dots above and
 * Back, Continue and Get Started buttons below. setCurrentStep moves between pages and calls
 * refresh, which updates the dots and buttons and, through refreshContactsRow and
 * refreshImportState, the contacts row and the import page. The import page shows one of three
 * groups (done, running, idle) chosen from m_ingestDone and m_isIngesting. startImport sets these
 * flags, and the coroutine runImport clears them after saving the chosen provider and running the
 * backend import. Skip for Now and Get Started both mark onboarding complete in the shared
 * context.
 */
#include "OnboardingView.h"

#include "AppContext.h"
#include "bridge/AppLog.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "bridge/RPCClientError.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/ConfigResponse.h"
#include "ui/FailureNotice.h"
#include "ui/AppResources.h"
#include "ui/ButtonStyles.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"
#include "ui/core/ErrorText.h"

#include <QButtonGroup>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Diameter in pixels of each step dot.
constexpr int dotSize = 8;

SymbolView *symbolView(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    return new SymbolView(symbol, size, color, parent);
}

QLabel *titleLabel(const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = Labels::bold(text, style, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A centred paragraph, wrapped at `width` when one is given.
QLabel *addParagraph(QVBoxLayout *stack, const QString &text, TextStyle style, TextForeground level, QWidget *parent,
                     int width = 0)
{
    QLabel *label = Labels::make(text, style, level, parent);
    label->setAlignment(Qt::AlignCenter);
    // With a width the label is wrapped to it and centred as a block; without one it spans the
    // layout and only its text is centred.
    if (width > 0) {
        Labels::fitWrapped(label, width);
        stack->addWidget(label, 0, Qt::AlignHCenter);
    } else {
        stack->addWidget(label);
    }
    return label;
}

// A step page headed by a large symbol in the accent colour and a bold title.
struct StepPage
{
    QWidget *widget;
    QVBoxLayout *stack;
};

// The layout of a group of the import step that shows in one import state.
QVBoxLayout *stateGroup(QWidget *group, const QString &name)
{
    group->setObjectName(name);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The page has no parent; the stacked widget it is added to takes ownership. `spacing` sets the
// gap between every item of the page, symbol and title included.
StepPage stepPage(const QString &name, int spacing, const QString &symbol, const QString &title)
{
    auto *step = new QWidget;
    step->setObjectName(name);
    auto *stack = new QVBoxLayout(step);
    stack->setSpacing(spacing);
    stack->addWidget(symbolView(symbol, 50, Color::platformAccent(), step), 0, Qt::AlignHCenter);
    stack->addWidget(titleLabel(title, TextStyle::Title, step));
    return {step, stack};
}

class StepDot : public QWidget
{
public:
    explicit StepDot(QWidget *parent) : QWidget(parent) { setFixedSize(dotSize, dotSize); }

    void setFilled(bool filled)
    {
        // Repaints only when the state really changes.
        if (filled == m_filled)
            return;
        m_filled = filled;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Colours come from the widget's palette at each paint: accent for filled dots, secondary
        // text at 30% opacity for empty ones.
        painter.setBrush(m_filled
                             ? Color::platformAccent(palette())
                             : Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.3));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool m_filled = false;
};

// The artwork clipped to a rounded rectangle.
class ArtworkView : public QWidget
{
public:
    ArtworkView(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
    {
        setFixedSize(120, 120);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        // A soft shadow with alpha 84 of 255, centred under the artwork with no offset.
        shadow->setColor(QColor(0, 0, 0, 84));
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 0);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the image into 120×120 keeping its aspect ratio and centres it: a 400×200 image
        // becomes 120×60 placed at (0, 30).
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        QPainterPath clip;
        // The clip follows the scaled image, not the widget, so the image's own corners are
        // rounded with radius 20 and the letterbox space stays empty.
        clip.addRoundedRect(target, 20, 20);
        painter.setClipPath(clip);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

const QList<OnboardingView::ProviderChoice> &OnboardingView::providerChoices()
{
    // Built once on first use. The ids are what runImport sends to the backend as the provider
    // setting; the labels are the radio button texts.
    static const QList<ProviderChoice> choices = {
        {u"MLX Local (Apple Silicon)"_s, u"mlx_local"_s},
        {u"Ollama"_s, u"ollama"_s},
        {u"LM Studio"_s, u"lmstudio"_s},
        {u"OpenRouter (Cloud)"_s, u"openrouter"_s},
    };
    return choices;
}

QString OnboardingView::stepAccessibilityLabel(int index, int currentStep)
{
    // Steps read from 1 while index is 0-based: index 1 with currentStep 2 gives "Step 2 of " plus
    // totalSteps, then ", completed".
    QString label = u"Step "_s + QString::number(index + 1) + u" of "_s + QString::number(totalSteps);
    // Every step up to and including the current one gets the suffix, matching the filled dots in
    // refresh.
    if (index <= currentStep)
        label += u", completed"_s;
    return label;
}

OnboardingView::OnboardingView(AppContext *context, QWidget *parent)
    : QWidget(parent), m_context(context), m_selectedProvider(u"mlx_local"_s)
{
    setObjectName(u"OnboardingView"_s);
    setMinimumSize(600, 450);

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto *dots = new QHBoxLayout;
    dots->setContentsMargins(0, 20, 0, 0);
    dots->setSpacing(8);
    dots->addStretch(1);
    for (int i = 0; i < totalSteps; ++i) {
        auto *dot = new StepDot(this);
        dot->setObjectName(u"stepDot%1"_s.arg(i + 1));
        m_dots.append(dot);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    frame->addLayout(dots);
    // Equal stretches above and below the pages centre them between the dots and the navigation
    // bar.
    frame->addStretch(1);

    // Pages are added in step order, so a step number is also the stacked widget's index, which
    // refresh relies on.
    m_steps = new QStackedWidget(this);
    m_steps->setFixedWidth(500);
    m_steps->addWidget(buildWelcomeStep());
    m_steps->addWidget(buildAccessStep());
    m_steps->addWidget(buildProviderStep());
    m_steps->addWidget(buildIngestStep());
    // Each page keeps its own spacing and is centred in the height of the tallest.
    for (int i = 0; i < m_steps->count(); ++i) {
        // Stretches above and below each page's box layout centre its content within the stacked
        // widget, whose height follows the tallest page.
        if (auto *page = qobject_cast<QBoxLayout *>(m_steps->widget(i)->layout())) {
            page->insertStretch(0, 1);
            page->addStretch(1);
        }
    }
    frame->addWidget(m_steps, 0, Qt::AlignHCenter);
    frame->addStretch(1);
    frame->addWidget(buildNavigationBar());
    // Return presses the focused button, as Space does.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);

    // Any change of connection, auto-import, status or progress redraws the import page. Without a
    // backend nothing is connected, and the import button stays disabled.
    if (BackendViewModel *backend = context->backend()) {
        for (auto signal : {&BackendViewModel::isConnectedChanged, &BackendViewModel::isAutoIngestingChanged,
                            &BackendViewModel::statusChanged, &BackendViewModel::progressPercentChanged,
                            &BackendViewModel::progressMessageChanged})
            connect(backend, signal, this, &OnboardingView::refreshImportState);
    }
    if (ContactResolver *resolver = context->contactResolver())
        connect(resolver, &ContactResolver::isAuthorizedChanged, this, &OnboardingView::refreshContactsRow);
    // The first refresh sets the dots, buttons and import page, and needs every member built
    // above.
    refresh();
}

QWidget *OnboardingView::buildWelcomeStep()
{
    auto *step = new QWidget;
    step->setObjectName(u"welcomeStep"_s);
    auto *stack = new QVBoxLayout(step);
    stack->setSpacing(16);

    // If the artwork cannot be opened or decoded, a music symbol is shown instead.
    QImage artwork;
    AppResources::ensureRegistered();
    QFile file(AppResources::artworkPath());
    if (file.open(QIODevice::ReadOnly))
        artwork = QImage::fromData(file.readAll());
    QWidget *art = nullptr;
    if (!artwork.isNull()) {
        art = new ArtworkView(artwork, step);
        art->setObjectName(u"welcomeArtwork"_s);
    } else {
        art = symbolView(u"music.note.list"_s, 60, Color::platformAccent(), step);
        art->setObjectName(u"welcomeSymbol"_s);
    }
    stack->addWidget(art, 0, Qt::AlignHCenter);

    stack->addWidget(titleLabel(u"Welcome to Zarvella's Lyrantis"_s, TextStyle::LargeTitle, step));

    addParagraph(stack,
                 u"Zarvella helps you write songs from your real conversations. The app reads your "
                 "iMessages, finds emotional moments, and writes original songs inspired by your life."_s,
                 TextStyle::Body, TextForeground::Secondary, step, 400);
    return step;
}

QWidget *OnboardingView::buildAccessStep()
{
    const auto [step, stack] = stepPage(u"accessStep"_s, 20, u"lock.shield"_s, u"Permissions"_s);

    auto *rows = new QWidget(step);
    rows->setFixedWidth(400);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(16);

    // Icons match the height of a Title2 line and the check that of a Callout line, so each sits
    // level with the text beside it.
    const int symbolSize = QFontMetrics(TextStyles::font(TextStyle::Title2)).height();
    const int checkSize = QFontMetrics(TextStyles::font(TextStyle::Callout)).height();
    // Row width 400 minus the 30-pixel icon column and 12-pixel row spacing leaves 358 for the
    // text column.
    constexpr int explanationWidth = 400 - 30 - 12;
    auto addRow = [&](const QString &symbol, const QString &headline, QLabel *explanation, QWidget *trailing) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = symbolView(symbol, symbolSize, palette().color(QPalette::WindowText), rows);
        icon->setFixedWidth(30);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Labels::make(headline, TextStyle::Headline, TextForeground::Primary, rows));
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        // A trailing widget narrows the explanation by its width plus the 6-pixel gap: a 20-pixel
        // check leaves 358 − 20 − 6 = 332.
        Labels::fitWrapped(explanation,
                           trailing ? explanationWidth - trailing->sizeHint().width() - 6 : explanationWidth);
        line->addWidget(explanation, 0, Qt::AlignTop);
        if (trailing)
            line->addWidget(trailing, 0, Qt::AlignTop);
        line->addStretch(1);
        texts->addLayout(line);
        row->addLayout(texts, 1);
        rowsLayout->addLayout(row);
    };

    addRow(u"externaldrive"_s, u"Full Disk Access"_s,
           Labels::make(u"Required to read your iMessage database. Make sure your user account can read the "
                        "folder that holds it and, if this app runs sandboxed (for example as a Flatpak), "
                        "allow it that folder in your desktop's app permission settings."_s,
                        TextStyle::Callout, TextForeground::Secondary, rows),
           nullptr);

    // Starts empty; refreshContactsRow fills it and shows the check only while access is granted.
    m_contactsText = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, rows);
    m_contactsText->setObjectName(u"contactsAccessText"_s);
    m_contactsCheck = symbolView(u"checkmark.circle.fill"_s, checkSize, Color::green(), rows);
    m_contactsCheck->setObjectName(u"contactsAccessCheck"_s);
    addRow(u"person.crop.circle"_s, u"Contacts"_s, m_contactsText, m_contactsCheck);

    stack->addWidget(rows, 0, Qt::AlignHCenter);
    return step;
}

QWidget *OnboardingView::buildProviderStep()
{
    const auto [step, stack] = stepPage(u"providerStep"_s, 16, u"cpu"_s, u"Choose Your AI"_s);
    addParagraph(stack, u"Select which LLM provider to use for songwriting."_s, TextStyle::Callout,
                 TextForeground::Secondary, step);

    auto *picker = new QGroupBox(u"Provider"_s, step);
    picker->setObjectName(u"providerPicker"_s);
    picker->setAccessibleName(u"AI Provider"_s);
    picker->setAccessibleDescription(u"Select which language model provider to use for songwriting"_s);
    picker->setMaximumWidth(300);
    picker->setFlat(true);
    auto *choices = new QVBoxLayout(picker);
    // A QButtonGroup is exclusive by default, so checking one radio unchecks the others.
    m_providerGroup = new QButtonGroup(this);
    for (const ProviderChoice &choice : providerChoices()) {
        auto *radio = new QRadioButton(choice.label, picker);
        // The id kept on each radio is read back on toggle and by setSelectedProvider.
        radio->setProperty("providerId", choice.id);
        radio->setChecked(choice.id == m_selectedProvider);
        m_providerGroup->addButton(radio);
        choices->addWidget(radio);
    }
    // buttonToggled fires for both the unchecked and the newly checked button; only the checked
    // one changes the selection.
    connect(m_providerGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *button, bool checked) {
        if (checked)
            m_selectedProvider = button->property("providerId").toString();
    });
    stack->addWidget(picker, 0, Qt::AlignHCenter);

    addParagraph(stack, u"You can change this later in Settings."_s, TextStyle::Caption, TextForeground::Tertiary,
                 step);
    return step;
}

QWidget *OnboardingView::buildIngestStep()
{
    const auto [step, stack] = stepPage(u"ingestStep"_s, 16, u"arrow.down.doc"_s, u"Import Conversations"_s);
    addParagraph(stack,
                 u"This reads your iMessages, breaks them into conversation chunks, and creates "
                 "searchable embeddings. Takes 1-3 minutes depending on message volume."_s,
                 TextStyle::Callout, TextForeground::Secondary, step, 400);

    // Done.
    m_doneGroup = new QWidget(step);
    {
        QVBoxLayout *group = stateGroup(m_doneGroup, u"importDone"_s);
        auto *label = new QWidget(m_doneGroup);
        label->setAccessibleName(u"Import complete"_s);
        auto *row = new QHBoxLayout(label);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const QFont headline = TextStyles::font(TextStyle::Headline);
        row->addWidget(symbolView(u"checkmark.circle.fill"_s, QFontMetrics(headline).height(), Color::green(), label));
        auto *title = new QLabel(u"Import complete!"_s, label);
        title->setFont(headline);
        TextStyles::setTextColor(title, Color::green());
        row->addWidget(title);
        group->addWidget(label, 0, Qt::AlignHCenter);
        // Filled from the backend status chunk count; hidden while no status exists.
        m_chunkLine = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, m_doneGroup);
        m_chunkLine->setObjectName(u"importChunkLine"_s);
        group->addWidget(m_chunkLine, 0, Qt::AlignHCenter);
    }
    stack->addWidget(m_doneGroup);

    // Running.
    m_runningGroup = new QWidget(step);
    {
        QVBoxLayout *group = stateGroup(m_runningGroup, u"importRunning"_s);
        m_progress = new ProgressRow(m_runningGroup);
        m_progress->label()->setObjectName(u"importProgressMessage"_s);
        TextStyles::setTextColor(m_progress->label(), TextStyles::foreground(TextForeground::Primary, palette()));
        m_progress->bar()->setObjectName(u"importProgress"_s);
        m_progress->bar()->setFixedWidth(300);
        group->addWidget(m_progress, 0, Qt::AlignHCenter);
    }
    stack->addWidget(m_runningGroup);

    // Not started or failed.
    m_idleGroup = new QWidget(step);
    {
        QVBoxLayout *group = stateGroup(m_idleGroup, u"importIdle"_s);
        group->setSpacing(0);
        m_errorRow = new FailureNotice(m_idleGroup);
        m_errorRow->setObjectName(u"importError"_s);
        m_errorRow->setMaximumWidth(400);
        m_errorRow->setContentsMargins(0, 0, 0, 8);
        const QFont callout = TextStyles::font(TextStyle::Callout);
        // The label wraps at 400 minus one Callout line height and 6 pixels, e.g. 400 − 17 − 6 =
        // 377 for a 17-pixel line.
        Labels::fitWrapped(m_errorRow->label(), 400 - QFontMetrics(callout).height() - 6);
        group->addWidget(m_errorRow, 0, Qt::AlignHCenter);

        m_importButton = new QPushButton(m_idleGroup);
        m_importButton->setObjectName(u"importButton"_s);
        m_importButton->setDefault(true);
        ButtonStyles::makeProminent(m_importButton);
        m_importButton->setAccessibleDescription(u"Begin importing your iMessage conversations"_s);
        connect(m_importButton, &QPushButton::clicked, this, &OnboardingView::startImport);
        group->addWidget(m_importButton, 0, Qt::AlignHCenter);

        m_skipButton = new QPushButton(u"Skip for Now"_s, m_idleGroup);
        m_skipButton->setObjectName(u"skipButton"_s);
        m_skipButton->setAccessibleName(u"Skip for Now"_s);
        m_skipButton->setFlat(true);
        m_skipButton->setFont(TextStyles::font(TextStyle::Callout));
        TextStyles::setTextColor(m_skipButton, TextStyles::foreground(TextForeground::Secondary, palette()));
        group->addSpacing(4);
        group->addWidget(m_skipButton, 0, Qt::AlignHCenter);
        // Ends onboarding without an import; the button shows only after a failed import.
        connect(m_skipButton, &QPushButton::clicked, this, &OnboardingView::complete);
    }
    stack->addWidget(m_idleGroup);

    m_providerErrorText = new QLabel(step);
    m_providerErrorText->setObjectName(u"providerSaveError"_s);
    // Plain text, so an error message is never read as rich text.
    m_providerErrorText->setTextFormat(Qt::PlainText);
    Labels::fitWrapped(m_providerErrorText, 400);
    m_providerErrorText->setAlignment(Qt::AlignCenter);
    TextStyles::apply(m_providerErrorText, TextStyle::Caption);
    TextStyles::setTextColor(m_providerErrorText, Color::orange());
    stack->addWidget(m_providerErrorText, 0, Qt::AlignHCenter);
    return step;
}

QWidget *OnboardingView::buildNavigationBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 24, 24, 24);

    m_backButton = new QPushButton(u"Back"_s, bar);
    m_backButton->setObjectName(u"backButton"_s);
    m_backButton->setAccessibleName(u"Back"_s);
    m_backButton->setAccessibleDescription(u"Go to the previous setup step"_s);
    m_backButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    m_backButton->setAutoDefault(false);
    // setCurrentStep ignores indexes outside the step range, so Back before the first step does
    // nothing.
    connect(m_backButton, &QPushButton::clicked, this, [this] { setCurrentStep(m_currentStep - 1); });
    row->addWidget(m_backButton);
    row->addStretch(1);

    m_continueButton = new QPushButton(u"Continue"_s, bar);
    m_continueButton->setObjectName(u"continueButton"_s);
    m_continueButton->setAccessibleName(u"Continue"_s);
    m_continueButton->setAccessibleDescription(u"Go to the next setup step"_s);
    m_continueButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    m_continueButton->setAutoDefault(false);
    ButtonStyles::makeProminent(m_continueButton);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { setCurrentStep(m_currentStep + 1); });
    row->addWidget(m_continueButton);

    m_getStartedButton = new QPushButton(u"Get Started"_s, bar);
    m_getStartedButton->setObjectName(u"getStartedButton"_s);
    m_getStartedButton->setAccessibleName(u"Get Started"_s);
    m_getStartedButton->setAccessibleDescription(u"Complete setup and start using the app"_s);
    m_getStartedButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_getStartedButton->setAutoDefault(false);
    ButtonStyles::makeProminent(m_getStartedButton);
    connect(m_getStartedButton, &QPushButton::clicked, this, &OnboardingView::complete);
    row->addWidget(m_getStartedButton);
    return bar;
}

void OnboardingView::setCurrentStep(int step)
{
    // Unchanged and out-of-range steps are dropped, so currentStepChanged fires only on a real
    // move.
    if (step == m_currentStep || step < 0 || step >= totalSteps)
        return;
    m_currentStep = step;
    refresh();
    Q_EMIT currentStepChanged(step);
}

void OnboardingView::setSelectedProvider(const QString &id)
{
    m_selectedProvider = id;
    // Checking a radio also fires the toggle handler, which sets m_selectedProvider to the same id
    // again.
    for (QAbstractButton *button : m_providerGroup->buttons())
        button->setChecked(button->property("providerId").toString() == id);
}

void OnboardingView::refresh()
{
    for (int i = 0; i < m_dots.size(); ++i) {
        // Dots up to and including the current step are filled: at step 1 the first two are.
        static_cast<StepDot *>(m_dots[i])->setFilled(i <= m_currentStep);
        m_dots[i]->setAccessibleName(stepAccessibilityLabel(i, m_currentStep));
    }
    m_steps->setCurrentIndex(m_currentStep);
    m_backButton->setVisible(m_currentStep > 0);
    // The last page swaps Continue for Get Started.
    const bool last = m_currentStep >= totalSteps - 1;
    m_continueButton->setVisible(!last);
    m_getStartedButton->setVisible(last);
    refreshContactsRow();
    refreshImportState();
}

void OnboardingView::refreshContactsRow()
{
    const bool authorized = m_context && m_context->contactResolver() && m_context->contactResolver()->isAuthorized();
    Labels::setWrappedText(m_contactsText,
                           authorized ? u"Contacts access granted"_s : u"Optional. Resolves phone numbers to names."_s);
    m_contactsCheck->setVisible(authorized);
}

void OnboardingView::refreshImportState()
{
    BackendViewModel *backend = m_context ? m_context->backend() : nullptr;
    // Done takes precedence over running, and idle shows only while neither flag is set.
    m_doneGroup->setVisible(m_ingestDone);
    m_runningGroup->setVisible(!m_ingestDone && m_isIngesting);
    m_idleGroup->setVisible(!m_ingestDone && !m_isIngesting);

    // Without a backend or a status the chunk line is empty and hidden.
    const std::optional<BackendStatus> status = backend ? backend->status() : std::nullopt;
    m_chunkLine->setText(status ? QString::number(status->chunkCount) + u" conversation chunks ready"_s : QString());
    m_chunkLine->setVisible(status.has_value());

    // progressPercent runs 0–100, while the row takes a fraction: 45 becomes 0.45.
    m_progress->setProgress(backend ? backend->progressPercent() / 100.0 : 0.0);
    m_progress->setText(backend ? backend->progressMessage() : QString());

    m_errorRow->setFailure(m_ingestError);
    Labels::fitHeight(m_errorRow->label());
    // After a failure the same button offers a retry, and startImport accepts it because
    // m_isIngesting is false again.
    const QString title = m_ingestError ? u"Retry Import"_s : u"Start Import"_s;
    m_importButton->setText(title);
    m_importButton->setAccessibleName(title);
    // Also held back while the start-up import of the backend runs.
    m_importButton->setEnabled(backend && backend->isConnected() && !backend->isAutoIngesting());
    // Skip shows only after an import has failed.
    m_skipButton->setVisible(m_ingestError.has_value());

    Labels::setWrappedText(m_providerErrorText,
                           m_providerError ? u"Could not save the provider: "_s + *m_providerError : QString());
    m_providerErrorText->setVisible(m_providerError.has_value());

    // Get Started is disabled only while an import runs and has not finished.
    m_getStartedButton->setEnabled(!(m_isIngesting && !m_ingestDone));
}

void OnboardingView::complete()
{
    if (m_context)
        m_context->setOnboardingComplete(true);
}

void OnboardingView::startImport()
{
    // A click during a run or after success does nothing; without a context there is no backend to
    // call.
    if (m_isIngesting || m_ingestDone || !m_context)
        return;
    m_isIngesting = true;
    // Earlier errors are cleared, so neither notice shows while the retry runs.
    m_ingestError.reset();
    m_providerError.reset();
    refreshImportState();
    Q_EMIT importStateChanged();
    // The task is not awaited; runImport carries on by itself and reports back through
    // importStateChanged.
    runImport(m_selectedProvider);
}

QCoro::Task<> OnboardingView::runImport(QString provider)
{
    // Guarded pointers, since the view or the backend may be destroyed while the coroutine is
    // suspended; every later access to the view goes through self.
    QPointer<OnboardingView> self(this);
    QPointer<BackendViewModel> backend = m_context->backend();

    // The provider is saved first; a failure here is logged and shown but does not stop the
    // import.
    try {
        QMap<QString, JSONValue> updates;
        updates.insert(u"provider"_s, JSONValue(provider));
        auto save = backend->setConfig(updates);
        co_await save;
    } catch (const std::exception &error) {
        // The import goes on; the user learns that the provider was not saved.
        AppLog::error(u"setConfig failed: "_s + QString::fromUtf8(error.what()));
        if (self) {
            self->m_providerError = ErrorText::describe(error);
            self->refreshImportState();
        }
    } catch (...) {
        AppLog::error(u"setConfig failed: "_s + ErrorText::unknownFailure());
        if (self) {
            self->m_providerError = ErrorText::unknownFailure();
            self->refreshImportState();
        }
    }
    std::optional<QString> failure;
    try {
        // A backend destroyed during the save is turned into a not-running error and reported as
        // an import failure.
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto ingest = backend->autoIngest();
        co_await ingest;
    } catch (...) {
        // Every exception type is caught, so any failure lands in the idle group with Retry
        // Import.
        failure = ErrorText::describe(std::current_exception());
    }
    // The view may have been deleted while awaiting; then nothing is touched.
    if (!self)
        co_return;
    if (failure) {
        self->m_ingestError = u"Import failed: "_s + *failure;
    } else {
        self->m_ingestDone = true;
    }
    // Cleared in both outcomes, so the running group always gives way to the done or idle group.
    self->m_isIngesting = false;
    self->refreshImportState();
    Q_EMIT self->importStateChanged();
}
