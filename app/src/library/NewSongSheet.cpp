/*
 * A dialog that collects a new song's title, genre, mood, BPM, key, lyrics, notes and tags, and
 * asks the backend to create it. The constructor builds a header with Cancel, a scrolling form and
 * a footer holding the failure notice and Create Song. Create Song, or Return in any one-line
 * field, reads the fields into a NewSongFields and starts the asynchronous create. While it runs,
 * the button shows a centred spinner in place of its text. On success the callback receives the
 * song and the dialog is accepted; on failure the error is shown in the footer and the button
 * comes back for another try.
 */
#include "NewSongSheet.h"

#include "bridge/BackendViewModel.h"
#include "bridge/RPCClientError.h"
#include "bridge/records/Song.h"
#include "ui/Divider.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/core/ErrorText.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A leading column: the caption-size label over the control.
QVBoxLayout *fieldColumn(const QString &label, QWidget *parent)
{
    // The caption label is the column's first item; addNamedField looks for it at index 0 to make
    // it the field's buddy.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(Labels::make(label, TextStyle::Caption, TextForeground::Secondary, parent));
    return column;
}

// The field under a column's label: the label's buddy, read by a screen reader as `name`.
void addNamedField(QVBoxLayout *column, QWidget *field, const QString &name)
{
    // If the first item is not a QLabel, no buddy is set, but the field still gets its accessible
    // name and is added.
    if (auto *label = qobject_cast<QLabel *>(column->itemAt(0)->widget()))
        label->setBuddy(field);
    field->setAccessibleName(name);
    column->addWidget(field);
}

QPlainTextEdit *editor(QWidget *parent, const QFont &font, int minimumHeight)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setFont(font);
    edit->setMinimumHeight(minimumHeight);
    // Tab moves to the next field instead of typing a tab, so the multi-line editors keep the
    // form's keyboard order.
    edit->setTabChangesFocus(true);
    // The border is the secondary text colour at 30% opacity, written as HexArgb so the alpha
    // reaches the style sheet.
    const QColor border = Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, edit->palette()), 0.3);
    edit->setStyleSheet(
        u"QPlainTextEdit { border: 1px solid %1; background: palette(base); }"_s.arg(border.name(QColor::HexArgb)));
    return edit;
}

} // namespace

// m_title is created before the addField calls, because addField takes its parent from the title
// field.
NewSongSheet::NewSongSheet(BackendViewModel *backend, OnCreated onCreated, QWidget *parent)
    : QDialog(parent), m_backend(backend), m_onCreated(std::move(onCreated))
{
    setObjectName(u"newSongSheet"_s);
    setWindowTitle(u"New Song"_s);
    setMinimumSize(500, 450);
    setMaximumSize(800, 800);
    resize(600, 600);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    QLabel *title = Labels::make(u"New Song"_s, TextStyle::Headline, TextForeground::Primary, this);
    title->setObjectName(u"sheetTitle"_s);
    header->addWidget(title);
    header->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"cancelButton"_s);
    // Keeps Cancel from becoming the default button when it has focus, so Return still means
    // Create Song.
    m_cancel->setAutoDefault(false);
    header->addWidget(m_cancel);
    stack->addLayout(header);
    stack->addWidget(Divider::horizontal(this));

    // The form.
    auto *scroll = new QScrollArea(this);
    // Tab goes from field to field; the area scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the form stretch to the viewport's width; it scrolls only vertically once the fields
    // are taller than the area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *form = new QWidget(scroll);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(16, 16, 16, 16);
    fields->setSpacing(16);

    QVBoxLayout *titleColumn = fieldColumn(u"Title"_s, form);
    m_title = new QLineEdit(form);
    m_title->setObjectName(u"titleField"_s);
    m_title->setPlaceholderText(u"Song title"_s);
    m_title->setFont(TextStyles::font(TextStyle::Title3));
    addNamedField(titleColumn, m_title, u"Title"_s);
    fields->addLayout(titleColumn);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_genre = addField(row, u"Genre"_s, u"Genre"_s);
    m_genre->setObjectName(u"genreField"_s);
    m_mood = addField(row, u"Mood"_s, u"Mood"_s);
    m_mood->setObjectName(u"moodField"_s);
    // BPM and Key have a fixed 80-pixel width and stretch 0, so Genre and Mood (stretch 1) share
    // the rest of the row equally.
    m_bpm = addField(row, u"BPM"_s, u"BPM"_s, 80);
    m_bpm->setObjectName(u"bpmField"_s);
    m_key = addField(row, u"Key"_s, u"Key"_s, 80);
    m_key->setObjectName(u"keyField"_s);
    fields->addLayout(row);

    QVBoxLayout *lyricsColumn = fieldColumn(u"Lyrics"_s, form);
    // Lyrics use the system's fixed-width font at the Body style's point size, so bracketed
    // section markers line up.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::Body).pointSizeF());
    m_lyrics = editor(form, mono, 250);
    m_lyrics->setObjectName(u"lyricsEditor"_s);
    m_lyrics->setToolTip(u"Use [VERSE], [CHORUS], [BRIDGE], [PRE-CHORUS] markers to define song sections"_s);
    addNamedField(lyricsColumn, m_lyrics, u"Lyrics"_s);
    lyricsColumn->addWidget(Labels::make(u"Use [VERSE], [CHORUS], [BRIDGE] markers to define sections"_s,
                                         TextStyle::Caption2, TextForeground::Tertiary, form));
    fields->addLayout(lyricsColumn);

    QVBoxLayout *notesColumn = fieldColumn(u"Notes"_s, form);
    m_notes = editor(form, TextStyles::font(TextStyle::Callout), 60);
    m_notes->setObjectName(u"notesEditor"_s);
    addNamedField(notesColumn, m_notes, u"Notes"_s);
    fields->addLayout(notesColumn);

    QVBoxLayout *tagsColumn = fieldColumn(u"Tags (comma-separated)"_s, form);
    m_tags = new QLineEdit(form);
    m_tags->setObjectName(u"tagsField"_s);
    m_tags->setPlaceholderText(u"e.g. acoustic, love, demo"_s);
    m_tags->setToolTip(u"Comma-separated, lowercase tags — e.g. acoustic, love, demo, 80s-vibes"_s);
    addNamedField(tagsColumn, m_tags, u"Tags"_s);
    fields->addLayout(tagsColumn);

    fields->addStretch(1);
    scroll->setWidget(form);
    stack->addWidget(scroll, 1);
    stack->addWidget(Divider::horizontal(this));

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(12);
    // A failed create is said beside Create Song, where the user acted, never below the fold.
    m_failure = new FailureNotice(this);
    m_failure->setObjectName(u"errorText"_s);
    footer->addWidget(m_failure, 1);
    footer->addStretch(0);
    m_create = new QPushButton(u"Create Song"_s, this);
    m_create->setObjectName(u"createButton"_s);
    m_create->setDefault(true);
    m_create->setAutoDefault(true);
    // The width is fixed while the text still reads "Create Song", so the button does not shrink
    // when its text is cleared during a create.
    m_create->setMinimumWidth(m_create->sizeHint().width());
    // The spinner is a child of the button and is centred over it by refreshButton.
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_create);
    m_spinner->setVisible(false);
    footer->addWidget(m_create);
    stack->addLayout(footer);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewSongSheet::createSong);
    connect(m_title, &QLineEdit::textChanged, this, &NewSongSheet::refreshButton);
    // Return in any one-line field runs the default action.
    for (QLineEdit *line : {m_title, m_genre, m_mood, m_bpm, m_key, m_tags})
        connect(line, &QLineEdit::returnPressed, this, &NewSongSheet::createSong);
    // Sets the button's first enabled state from the still-empty form.
    refreshButton();
    // The sheet opens ready for the title to be typed.
    m_title->setFocus(Qt::OtherFocusReason);
}

QLineEdit *NewSongSheet::addField(QBoxLayout *into, const QString &label, const QString &placeholder, int width)
{
    // New columns are parented like the title field, inside the scrolling form, or to the dialog
    // itself if no title field exists yet.
    QWidget *parent = m_title ? m_title->parentWidget() : this;
    QVBoxLayout *column = fieldColumn(label, parent);
    auto *line = new QLineEdit(parent);
    line->setPlaceholderText(placeholder);
    if (width > 0)
        line->setFixedWidth(width);
    addNamedField(column, line, label);
    // A fixed-width field gets stretch 0; the others get stretch 1 and take the leftover width.
    into->addLayout(column, width > 0 ? 0 : 1);
    return line;
}

NewSongFields NewSongSheet::fields() const
{
    // Aggregate initialisation is positional, so this order must follow NewSongFields' member
    // order.
    return NewSongFields{m_title->text(), m_genre->text(),         m_mood->text(),         m_bpm->text(),
                         m_key->text(),   m_lyrics->toPlainText(), m_notes->toPlainText(), m_tags->text()};
}

void NewSongSheet::refreshButton()
{
    // canCreate is passed m_isCreating, so whether a create is running takes part in the same test
    // the guard in createSong uses.
    m_create->setEnabled(fields().canCreate(m_isCreating));
    m_create->setText(m_isCreating ? QString() : u"Create Song"_s);
    // While the label is a spinner, the button keeps a name for screen readers.
    m_create->setAccessibleName(m_isCreating ? u"Creating song…"_s : QString());
    m_spinner->setVisible(m_isCreating);
    if (m_isCreating)
        m_spinner->move((m_create->width() - m_spinner->width()) / 2, (m_create->height() - m_spinner->height()) / 2);
}

void NewSongSheet::setIsCreating(bool creating)
{
    m_isCreating = creating;
    refreshButton();
}

void NewSongSheet::setError(const std::optional<QString> &error)
{
    // The error is kept on the sheet and also shown in the footer notice.
    m_error = error;
    m_failure->setFailure(error);
}

void NewSongSheet::createSong()
{
    const NewSongFields form = fields();
    // Return in a one-line field calls this directly, bypassing the button's disabled state, so
    // the same test runs again here.
    if (!form.canCreate(m_isCreating))
        return;
    setIsCreating(true);
    setError(std::nullopt);
    // Only QPointer copies of the sheet and backend are passed to the coroutine, so after it
    // resumes it can tell whether either was destroyed. The returned task is not awaited.
    create(QPointer<NewSongSheet>(this), m_backend, form.toJson(), m_onCreated);
}

// All arguments are taken by value, so they stay valid in the coroutine frame across the co_await.
QCoro::Task<> NewSongSheet::create(QPointer<NewSongSheet> self, QPointer<BackendViewModel> backend, JSONValue fields,
                                   OnCreated onCreated)
{
    std::optional<Song> song;
    QString failure;
    try {
        // A missing backend is thrown as an error, so it reaches the user through the same catch
        // and failure path as a failed call.
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto creating = backend->createSong(fields);
        song = co_await creating;
    } catch (...) {
        // Any exception, of whatever type, is turned into the text shown in the footer.
        failure = ErrorText::describe(std::current_exception());
    }
    if (song) {
        // The song is reported even when the sheet was closed meanwhile.
        if (onCreated)
            onCreated(*song);
        if (self) {
            // Accept closes the dialog first, then the button state is reset on the still-living
            // object.
            self->accept();
            self->setIsCreating(false);
        }
    } else if (self) {
        // The failure text is shown and the button is restored, so the user can edit the fields
        // and try again.
        self->setError(failure);
        self->setIsCreating(false);
    }
}
