/*
 * Builds the explore screen's three control groups (surprise, guided and full) once, stacks them,
 * and shows only the group that matches the model's creative mode. Widgets write straight into
 * ExploreModel through its setters. Model signals come back through showPrompt, showFields,
 * showSource and showMode, so the widgets mirror the model. Fields present in both the guided and
 * the full group are kept in lists and updated together. The single prompt field moves between the
 * two prompt boxes. Picker options are refreshed from the backend's contacts and source status and
 * from the contact resolver's names.
 */
#include "ExploreControls.h"

#include "PromptField.h"
#include "ScreenTransition.h"
#include "ValuePicker.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/VectorContact.h"
#include "core/ExploreModel.h"
#include "core/ExploreOptions.h"
#include "core/ExploreRequest.h"
#include "core/SongGenerationQueue.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The BPM sliders cover 60 to 200 in steps of 5. Model values outside this range are clamped only
// for the sliders.
constexpr int bpmLowest = 60;
constexpr int bpmHighest = 200;
constexpr int bpmStep = 5;
constexpr ScreenTransition::Duration modeChangeDuration{300};

QGroupBox *groupBox(const QString &title, QWidget *content)
{
    // The box takes the layout, and the layout's widget becomes a child of the box.
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

// Fields grow to the row's width, and labels sit on the left, in each filter and parameter form.
QFormLayout *filterLayout(QWidget *host)
{
    auto *form = new QFormLayout(host);
    form->setContentsMargins(0, 4, 0, 4);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    return form;
}

void describe(QWidget *widget, const QString &name, const QString &hint)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(hint);
}

} // namespace

ExploreControls::ExploreControls(ExploreModel *model, BackendViewModel *backend, ContactResolver *contactResolver,
                                 SongGenerationQueue *queue, QWidget *parent)
    : QWidget(parent), m_model(model), m_backend(backend), m_contactResolver(contactResolver), m_queue(queue)
{
    // All three groups stay in the layout for good; showMode only switches their visibility.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Build order matters. buildGuided makes m_promptField and m_guidedFilters, which showMode and
    // showSource use, and buildSurpriseMe makes m_queueSurprises, which is enabled below.
    m_surprise = buildSurpriseMe();
    m_guided = buildGuided();
    m_full = buildFull();
    layout->addWidget(m_surprise);
    layout->addWidget(m_guided);
    layout->addWidget(m_full);

    connect(model, &ExploreModel::creativeModeChanged, this, &ExploreControls::showMode);
    connect(model, &ExploreModel::contentSourceChanged, this, &ExploreControls::showSource);
    // The prompt alone on each of its changes: a keystroke in a long prompt touches nothing else.
    connect(model, &ExploreModel::promptChanged, this, &ExploreControls::showPrompt);
    // Each of these signals runs showFields, which rewrites every picker and field from the model.
    for (auto signal : {&ExploreModel::selectedPersonChanged,
                        &ExploreModel::timePeriodChanged, &ExploreModel::genreChanged, &ExploreModel::moodChanged,
                        &ExploreModel::themeChanged, &ExploreModel::selectedArticleCategoryChanged,
                        &ExploreModel::bpmMinChanged, &ExploreModel::bpmMaxChanged, &ExploreModel::musicalKeyChanged})
        connect(model, signal, this, &ExploreControls::showFields);
    if (backend) {
        connect(backend, &BackendViewModel::contactsChanged, this, &ExploreControls::refreshPeople);
        connect(backend, &BackendViewModel::sourceStatusChanged, this, &ExploreControls::refreshCategories);
        // Surprises need at least one strategy, so the button follows the backend's strategy list.
        connect(backend, &BackendViewModel::availableStrategiesChanged, this,
                [this] { m_queueSurprises->setEnabled(m_backend && !m_backend->availableStrategies().isEmpty()); });
    }
    if (contactResolver)
        connect(contactResolver, &ContactResolver::namesChanged, this, &ExploreControls::refreshPeople);

    // Fills options and values from the current state once, because the connections above report
    // only later changes.
    refreshPeople();
    refreshCategories();
    // The same rule as the lambda above, applied to the starting state.
    m_queueSurprises->setEnabled(backend && !backend->availableStrategies().isEmpty());
    showPrompt();
    showFields();
    showSource();
    showMode();
}

QWidget *ExploreControls::buildSurpriseMe()
{
    auto *box = new QGroupBox;
    box->setObjectName(u"surpriseMeControls"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    // Keeps the style's side margins and sets only the top and bottom to 8.
    layout->setContentsMargins(layout->contentsMargins().left(), 8, layout->contentsMargins().right(), 8);
    // Items centred one by one: a layout-wide alignment would size the wrapped text by its
    // one-line hint and cut its last line.

    auto *icon = new SymbolView(u"sparkles"_s, 28, QColor(0xFF, 0xCC, 0x00));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto *text = new QLabel(
        u"The AI will explore your conversations and write a song about whatever it finds most compelling."_s);
    text->setWordWrap(true);
    // Centres each wrapped line inside the label, while the label itself spans the box's width.
    text->setAlignment(Qt::AlignHCenter);
    TextStyles::apply(text, TextStyle::Callout, TextForeground::Secondary);
    layout->addWidget(text);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_queueSurprises = new QPushButton(Icons::icon(u"plus.square.on.square"_s), u"Queue 5 Surprises"_s);
    m_queueSurprises->setToolTip(u"Generate 5 random songs from your conversations"_s);
    describe(m_queueSurprises, u"Queue 5 Surprises"_s, u"Add five random songs to the generation queue"_s);
    // Queues the surprises directly; the enabled state keeps a click from happening without
    // strategies.
    connect(m_queueSurprises, &QPushButton::clicked, this, &ExploreControls::queueSurprises);
    layout->addWidget(m_queueSurprises, 0, Qt::AlignHCenter);
    return box;
}

QWidget *ExploreControls::buildGuided()
{
    auto *group = new QWidget;
    group->setObjectName(u"guidedControls"_s);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    m_guidedPromptBox = makePromptBox();
    layout->addWidget(m_guidedPromptBox);
    // Made in its first place: Tab reaches it before the filters in either mode.
    m_promptField = new PromptField(m_guidedPromptBox);
    describe(m_promptField, u"Song prompt"_s, u"Describe what kind of song you want to generate"_s);
    // textEdited fires for user edits only, not for setText from showPrompt, so the model's echo
    // does not loop back into setPrompt.
    connect(m_promptField, &PromptField::textEdited, m_model, &ExploreModel::setPrompt);
    m_guidedPromptBox->layout()->addWidget(m_promptField);

    auto *filters = new QWidget;
    m_guidedFilters = filterLayout(filters);
    // Row order is fixed here, because showSource shows and hides rows 0 and 1 (person, time) and
    // row 2 (category) by index.
    m_guidedFilters->addRow(u"Person"_s, makePersonPicker());
    m_guidedFilters->addRow(u"Time"_s, makeTimePicker());
    m_guidedFilters->addRow(u"Category"_s, makeCategoryPicker());
    QLineEdit *genre = makeLineEdit(u"e.g. hip hop, r&b"_s, u"Genre filter"_s, u"Enter a music genre for the song"_s,
                                    &ExploreModel::setGenre);
    // Listed with the full group's genre field, so showFields writes the model's genre into both
    // copies.
    m_genreFields.append(genre);
    m_guidedFilters->addRow(u"Genre"_s, genre);
    QLineEdit *mood =
        makeLineEdit(u"e.g. nostalgic, triumphant"_s, u"Mood filter"_s, u"Enter a mood or feeling for the song"_s,
                     &ExploreModel::setMood);
    m_moodFields.append(mood);
    m_guidedFilters->addRow(u"Mood"_s, mood);
    layout->addWidget(groupBox(u"Filters"_s, filters));
    return group;
}

QWidget *ExploreControls::buildFull()
{
    auto *group = new QWidget;
    group->setObjectName(u"fullControls"_s);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fullPromptBox = makePromptBox();
    layout->addWidget(m_fullPromptBox);

    auto *filters = new QWidget;
    QFormLayout *form = filterLayout(filters);
    form->addRow(u"Person"_s, makePersonPicker());
    form->addRow(u"Time"_s, makeTimePicker());
    QLineEdit *genre = makeLineEdit(u"e.g. hip hop, r&b"_s, u"Genre filter"_s, u"Enter a music genre for the song"_s,
                                    &ExploreModel::setGenre);
    m_genreFields.append(genre);
    form->addRow(u"Genre"_s, genre);
    QLineEdit *mood =
        makeLineEdit(u"e.g. nostalgic, triumphant"_s, u"Mood filter"_s, u"Enter a mood or feeling for the song"_s,
                     &ExploreModel::setMood);
    m_moodFields.append(mood);
    form->addRow(u"Mood"_s, mood);
    // Only the full group has theme and key fields, so they are single members rather than lists.
    m_themeField = makeLineEdit(u"e.g. late night talks, missed calls"_s, u"Theme"_s, u"Enter a theme for the song"_s);
    connect(m_themeField, &QLineEdit::textEdited, m_model, &ExploreModel::setTheme);
    form->addRow(u"Theme"_s, m_themeField);
    layout->addWidget(groupBox(u"Filters"_s, filters));

    auto *musical = new QWidget;
    QFormLayout *parameters = filterLayout(musical);
    // Labels above their controls: the five items of the tempo row get the box's whole width.
    parameters->setRowWrapPolicy(QFormLayout::WrapAllRows);
    parameters->addRow(u"BPM Range"_s, buildBpmRow());
    m_keyField = makeLineEdit(u"e.g. Am, C major, F# minor"_s, u"Musical key filter"_s,
                              u"Enter a musical key for the song"_s);
    connect(m_keyField, &QLineEdit::textEdited, m_model, &ExploreModel::setMusicalKey);
    parameters->addRow(u"Key"_s, m_keyField);
    layout->addWidget(groupBox(u"Musical Parameters"_s, musical));
    return group;
}

QWidget *ExploreControls::buildBpmRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each value label uses the caption font with a monospace family, so the digits keep the same
    // width as the value changes.
    const auto valueText = [] {
        auto *label = new QLabel;
        QFont font = TextStyles::font(TextStyle::Caption);
        font.setStyleHint(QFont::Monospace);
        font.setFamilies({u"monospace"_s});
        label->setFont(font);
        return label;
    };
    m_bpmMinText = valueText();
    m_bpmMinSlider = makeBpmSlider(u"Minimum BPM \u2014 typical ranges: ballad 60-80, pop 100-130, EDM 120-150"_s,
                                   u"Minimum BPM"_s, u"Set the minimum beats per minute"_s);
    // valueChanged fires on drags, steps and setValue. showFields blocks these signals while it
    // writes model values back.
    connect(m_bpmMinSlider, &QSlider::valueChanged, m_model, [this](int value) { m_model->setBpmMin(value); });
    m_bpmMaxSlider = makeBpmSlider(u"Maximum BPM"_s, u"Maximum BPM"_s, u"Set the maximum beats per minute"_s);
    connect(m_bpmMaxSlider, &QSlider::valueChanged, m_model, [this](int value) { m_model->setBpmMax(value); });
    m_bpmMaxText = valueText();
    // The minimum text sits left of its slider and the maximum text right of its slider, with a
    // dash between the sliders.
    layout->addWidget(m_bpmMinText);
    layout->addWidget(m_bpmMinSlider, 1);
    layout->addWidget(new QLabel(u"\u2013"_s));
    layout->addWidget(m_bpmMaxSlider, 1);
    layout->addWidget(m_bpmMaxText);
    return row;
}

QGroupBox *ExploreControls::makePromptBox()
{
    auto *box = new QGroupBox(u"Prompt"_s);
    // The layout is made with the box as its parent, so callers reach it through box->layout() to
    // add the prompt field.
    new QVBoxLayout(box);
    return box;
}

ValuePicker *ExploreControls::makePersonPicker()
{
    auto *picker = new ValuePicker;
    describe(picker, u"Person filter"_s, u"Select a person to write a song about"_s);
    // The person setter takes the chosen optional as it is. The time and category pickers below
    // turn an empty choice into an empty string.
    connect(picker, &ValuePicker::valueChosen, m_model, &ExploreModel::setSelectedPerson);
    m_personPickers.append(picker);
    return picker;
}

ValuePicker *ExploreControls::makeTimePicker()
{
    auto *picker = new ValuePicker;
    describe(picker, u"Time period filter"_s, u"Filter conversations by time period"_s);
    // Time options are fixed. Person and category options arrive later from refreshPeople and
    // refreshCategories.
    picker->setOptions(ExploreOptions::timeOptions());
    connect(picker, &ValuePicker::valueChosen, m_model,
            [this](const std::optional<QString> &value) { m_model->setTimePeriod(value.value_or(QString())); });
    m_timePickers.append(picker);
    return picker;
}

ValuePicker *ExploreControls::makeCategoryPicker()
{
    auto *picker = new ValuePicker;
    describe(picker, u"Article category filter"_s, u"Filter articles by category"_s);
    connect(picker, &ValuePicker::valueChosen, m_model, [this](const std::optional<QString> &value) {
        m_model->setSelectedArticleCategory(value.value_or(QString()));
    });
    m_categoryPickers.append(picker);
    return picker;
}

QLineEdit *ExploreControls::makeLineEdit(const QString &placeholder, const QString &name, const QString &hint,
                                         ModelSetter setter)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    describe(field, name, hint);
    // A null setter leaves the caller to connect the field itself, as the theme and key fields
    // are.
    if (setter)
        connect(field, &QLineEdit::textEdited, m_model, setter);
    return field;
}

QSlider *ExploreControls::makeBpmSlider(const QString &help, const QString &name, const QString &hint)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(bpmLowest, bpmHighest);
    slider->setSingleStep(bpmStep);
    slider->setPageStep(bpmStep);
    slider->setTickInterval(bpmStep);
    slider->setToolTip(help);
    describe(slider, name, hint);
    // Dragging lands on the steps.
    connect(slider, &QSlider::sliderMoved, slider, [slider](int value) {
        // Rounds to the nearest step counted from the lowest value. For example, a drag to 83
        // gives 60 + ((23 + 2) / 5) * 5 = 85, and 82 gives 60 + (24 / 5) * 5 = 80.
        const int stepped = bpmLowest + ((value - bpmLowest + bpmStep / 2) / bpmStep) * bpmStep;
        // setValue emits valueChanged, so the model receives the stepped value and not the raw
        // drag position.
        if (stepped != value)
            slider->setValue(stepped);
    });
    return slider;
}

void ExploreControls::showMode()
{
    const CreativeMode mode = m_model->creativeMode();
    // Surprise mode uses the guided box, which is hidden along with its group then.
    QGroupBox *promptBox = mode == CreativeMode::full ? m_fullPromptBox : m_guidedPromptBox;
    // The field moves only when its box changes. Adding it to the other box's layout reparents it,
    // and focus is given back afterwards if it had focus.
    if (m_promptField->parentWidget() != promptBox) {
        const bool hadFocus = m_promptField->hasFocus();
        promptBox->layout()->addWidget(m_promptField);
        if (hadFocus)
            m_promptField->setFocus();
    }
    showPromptPlaceholder();
    for (auto [group, shown] : {std::pair{m_surprise, mode == CreativeMode::surprise},
                                std::pair{m_guided, mode == CreativeMode::guided},
                                std::pair{m_full, mode == CreativeMode::full}}) {
        // Only a group that was hidden fades in. A group already shown is left alone, so calling
        // showMode again without a mode change animates nothing.
        if (!shown) {
            group->setVisible(false);
        } else if (group->isHidden()) {
            group->setVisible(true);
            ScreenTransition::fadeIn(group, modeChangeDuration);
        }
    }
}

void ExploreControls::showSource()
{
    const bool articles = m_model->contentSource() == ContentSource::articles;
    // These indexes are the rows added in buildGuided: person and time for conversations, category
    // for articles. The full group has no category row to switch.
    m_guidedFilters->setRowVisible(0, !articles);
    m_guidedFilters->setRowVisible(1, !articles);
    m_guidedFilters->setRowVisible(2, articles);
    showPromptPlaceholder();
}

void ExploreControls::showPromptPlaceholder()
{
    const bool articles = m_model->contentSource() == ContentSource::articles;
    // Only guided mode with articles gets the article hint; every other combination of mode and
    // source uses the conversation hint.
    m_promptField->setPlaceholderText(m_model->creativeMode() == CreativeMode::guided && articles
                                          ? u"Write about climate change, AI, politics..."_s
                                          : u"Write about everything this week..."_s);
}

void ExploreControls::showPrompt()
{
    // Runs on each promptChanged, including the echo of the user's own typing.
    m_promptField->setText(m_model->prompt());
}

void ExploreControls::showFields()
{
    for (ValuePicker *picker : std::as_const(m_personPickers))
        picker->setValue(m_model->selectedPerson());
    for (ValuePicker *picker : std::as_const(m_timePickers))
        picker->setValue(m_model->timePeriod());
    for (ValuePicker *picker : std::as_const(m_categoryPickers))
        picker->setValue(m_model->selectedArticleCategory());
    const auto showText = [](QLineEdit *field, const QString &text) {
        // Writing only on a real difference leaves the cursor and undo history alone when the
        // model echoes the user's own edit, because QLineEdit::setText resets both.
        if (field->text() != text)
            field->setText(text);
    };
    for (QLineEdit *field : std::as_const(m_genreFields))
        showText(field, m_model->genre());
    for (QLineEdit *field : std::as_const(m_moodFields))
        showText(field, m_model->mood());
    showText(m_themeField, m_model->theme());
    showText(m_keyField, m_model->musicalKey());

    // Blocked so that writing the sliders does not fire valueChanged and push values back.
    // Unblocked, a model value of 250 would be clamped to 200 and then stored as 200.
    const QSignalBlocker minBlocker(m_bpmMinSlider);
    const QSignalBlocker maxBlocker(m_bpmMaxSlider);
    m_bpmMinSlider->setValue(int(std::clamp(m_model->bpmMin(), double(bpmLowest), double(bpmHighest))));
    m_bpmMaxSlider->setValue(int(std::clamp(m_model->bpmMax(), double(bpmLowest), double(bpmHighest))));
    // The text shows the model's own value, not the clamped slider value, so a value outside
    // 60–200 still reads as stored.
    m_bpmMinText->setText(ExploreRequest::wholeNumberText(m_model->bpmMin()));
    m_bpmMaxText->setText(ExploreRequest::wholeNumberText(m_model->bpmMax()));
}

void ExploreControls::refreshPeople()
{
    // Without a backend the person options are built from an empty contact list.
    const QList<VectorContact> contacts = m_backend ? m_backend->contacts() : QList<VectorContact>();
    // Held as a QPointer, so the name lambda falls back to the raw handle once the resolver is
    // gone.
    QPointer<ContactResolver> resolver = m_contactResolver;
    const auto options = ExploreOptions::personOptions(
        contacts, [resolver](const QString &handle) { return resolver ? resolver->resolve(handle) : handle; });
    for (ValuePicker *picker : std::as_const(m_personPickers))
        picker->setOptions(options);
}

void ExploreControls::refreshCategories()
{
    // Without a backend no source status is passed, and categoryOptions builds the options from
    // that.
    const auto options = ExploreOptions::categoryOptions(m_backend ? m_backend->sourceStatus() : std::nullopt);
    for (ValuePicker *picker : std::as_const(m_categoryPickers))
        picker->setOptions(options);
}

void ExploreControls::queueSurprises()
{
    // Five matches the count in the button's text and tooltip; nothing is queued without a queue
    // or a backend.
    if (m_queue && m_backend)
        m_queue->enqueueRandomBatch(5, m_backend->availableStrategies());
}
