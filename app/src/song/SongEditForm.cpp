/*
 * Builds the song editor's fields and keeps m_shown, the state the last edit started from, in step
 * with them. Each user change reaches edited(), which compares a fresh snapshot with m_shown and
 * records the earlier state in m_history. applySnapshot() writes the widgets with m_applying set,
 * so the change signals it causes record nothing, and then reads m_shown back from them. The form
 * filters events on each editor, and on each text editor's viewport, to take their undo and redo
 * keys, Shift+Return and context menus. Tags live in m_tags, and showTags() rebuilds the chips
 * from that list.
 */
#include "SongEditForm.h"

#include "SongEditTagControl.h"
#include "SongLabels.h"
#include "song/core/TagRules.h"
#include "ui/Divider.h"
#include "ui/Color.h"
#include "ui/TagChip.h"
#include "ui/TagRow.h"
#include "ui/TextStyles.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QFrame *dividerNamed(QWidget *parent)
{
    QFrame *line = Divider::horizontal(parent);
    line->setObjectName(u"divider"_s);
    return line;
}

// The editor's text exactly as typed (toPlainText() would turn no-break spaces into blanks).
QString plainTextOf(const QPlainTextEdit *editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Puts the caption above the field, 4 px apart, and reparents the field into the group, so callers
// may create it with any parent.
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(SongLabels::text(caption, TextStyle::Caption, TextForeground::Secondary, group));
    field->setParent(group);
    layout->addWidget(field);
    return group;
}

bool isUndoKey(const QKeyEvent *key)
{
    // Either sequence counts, so the same test serves both the ShortcutOverride and the KeyPress
    // branch of eventFilter().
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

// The key a plain-text editor answers with a line separator (U+2028): Shift+Return.
bool isLineBreakKey(const QKeyEvent *key)
{
    return key->matches(QKeySequence::InsertLineSeparator);
}

// The Undo and Redo entries of an editable field's standard menu: named so by newer Qt
// versions, else its first two entries, followed by a separator.
std::pair<QAction *, QAction *> undoActions(const QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    for (QAction *action : actions) {
        if (action->objectName() == u"edit-undo"_s)
            undo = action;
        else if (action->objectName() == u"edit-redo"_s)
            redo = action;
    }
    // Names win: a menu naming only one of the two returns that one and a null partner.
    if (undo || redo)
        return {undo, redo};
    // The fallback needs at least three entries, the first two real actions and the third a
    // separator; any other menu yields no pair and keeps its own Undo and Redo.
    if (actions.size() > 2 && !actions.at(0)->isSeparator() && !actions.at(1)->isSeparator()
        && actions.at(2)->isSeparator())
        return {actions.at(0), actions.at(1)};
    return {nullptr, nullptr};
}

} // namespace

SongEditForm::SongEditForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"songEditForm"_s);
    // Its elapsed milliseconds are the time passed to the history with each recorded step.
    m_clock.start();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    // The status line: a restored draft is said here, above the fields it filled.
    m_status = SongLabels::colored(QString(), TextStyle::Caption,
                                   TextStyles::foreground(TextForeground::Secondary, palette()), this);
    m_status->setObjectName(u"editStatus"_s);
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);

    m_title = lineEdit(u"Song title"_s, u"Song title"_s, u"Edit the song title"_s);
    m_title->setObjectName(u"editTitle"_s);
    m_title->setFont(TextStyles::font(TextStyle::Title3));
    layout->addWidget(captioned(u"Title"_s, m_title, this));

    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    m_genre = lineEdit(u"Genre"_s, u"Genre"_s, u"Edit the song genre"_s);
    m_genre->setObjectName(u"editGenre"_s);
    m_mood = lineEdit(u"Mood"_s, u"Mood"_s, u"Edit the song mood"_s);
    m_mood->setObjectName(u"editMood"_s);
    m_bpm = lineEdit(u"BPM"_s, u"BPM"_s, u"Edit the beats per minute"_s);
    m_bpm->setObjectName(u"editBpm"_s);
    m_bpm->setFixedWidth(80);
    m_key = lineEdit(u"Key"_s, u"Musical key"_s, u"Edit the musical key"_s);
    m_key->setObjectName(u"editKey"_s);
    m_key->setFixedWidth(80);
    rowLayout->addWidget(captioned(u"Genre"_s, m_genre, row), 1, Qt::AlignVCenter);
    rowLayout->addWidget(captioned(u"Mood"_s, m_mood, row), 1, Qt::AlignVCenter);
    rowLayout->addWidget(captioned(u"BPM"_s, m_bpm, row), 0, Qt::AlignVCenter);
    rowLayout->addWidget(captioned(u"Key"_s, m_key, row), 0, Qt::AlignVCenter);
    layout->addWidget(row);

    // The row and the control start without a parent; captioned() and setTrailingWidget() place
    // them.
    m_tagRow = new TagRow;
    m_tagRow->setObjectName(u"editTags"_s);
    m_tagRow->setRemovable(true);
    m_tagControl = new SongEditTagControl;
    m_tagRow->setTrailingWidget(m_tagControl);
    connect(m_tagRow, &TagRow::removeRequested, this, &SongEditForm::removeTag);
    connect(m_tagControl, &SongEditTagControl::commitRequested, this, &SongEditForm::commitNewTag);
    // The tag field is filtered too, so Ctrl+Z typed there also goes to the form's history.
    takeOverUndo(m_tagControl->field());
    layout->addWidget(captioned(u"Tags"_s, m_tagRow, this));

    layout->addWidget(dividerNamed(this));

    m_lyrics = textEditor(u"Lyrics editor"_s, u"Edit the song lyrics"_s);
    m_lyrics->setObjectName(u"editLyrics"_s);
    m_lyrics->setFont(SongLabels::monospaced(TextStyle::Body));
    m_lyrics->setMinimumHeight(300);
    layout->addWidget(captioned(u"Lyrics"_s, m_lyrics, this));

    layout->addWidget(dividerNamed(this));

    m_notes = textEditor(u"Notes editor"_s, u"Edit production notes for the song"_s);
    m_notes->setObjectName(u"editNotes"_s);
    m_notes->setFont(TextStyles::font(TextStyle::Callout));
    m_notes->setMinimumHeight(80);
    layout->addWidget(captioned(u"Notes"_s, m_notes, this));

    // textEdited fires only for user typing, not for setText(); QPlainTextEdit has no such signal,
    // so its textChanged also fires during applySnapshot() and is stopped by the m_applying guard.
    // Each lambda passes its field's name as the burst.
    connect(m_title, &QLineEdit::textEdited, this, [this] { edited(u"title"_s); });
    connect(m_genre, &QLineEdit::textEdited, this, [this] { edited(u"genre"_s); });
    connect(m_mood, &QLineEdit::textEdited, this, [this] { edited(u"mood"_s); });
    connect(m_bpm, &QLineEdit::textEdited, this, [this] { edited(u"bpm"_s); });
    connect(m_key, &QLineEdit::textEdited, this, [this] { edited(u"key"_s); });
    connect(m_lyrics, &QPlainTextEdit::textChanged, this, [this] { edited(u"lyrics"_s); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { edited(u"notes"_s); });
}

QLineEdit *SongEditForm::lineEdit(const QString &placeholder, const QString &name, const QString &hint)
{
    auto *field = new QLineEdit(this);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    field->setAccessibleDescription(hint);
    takeOverUndo(field);
    return field;
}

// Tab moves the focus instead of inserting a tab. The document's own undo stack is off, leaving
// the form's history the only one.
QPlainTextEdit *SongEditForm::textEditor(const QString &name, const QString &hint)
{
    auto *editor = new QPlainTextEdit(this);
    editor->setAccessibleName(name);
    editor->setAccessibleDescription(hint);
    editor->setTabChangesFocus(true);
    editor->setUndoRedoEnabled(false);
    const QColor border = Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.3);
    const QColor background = Color::withOpacity(palette().color(QPalette::Base), 0.5);
    editor->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; border-radius: 4px; background-color: %2; }"_s.arg(
        border.name(QColor::HexArgb), background.name(QColor::HexArgb)));
    // The filter goes on both the editor and its viewport, because context menu events arrive at
    // the viewport; eventFilter() climbs from there to the editor.
    takeOverUndo(editor);
    takeOverUndo(editor->viewport());
    return editor;
}

void SongEditForm::takeOverUndo(QWidget *editor)
{
    editor->installEventFilter(this);
}

void SongEditForm::start(const EditSnapshot &snapshot, bool fromDraft)
{
    // The fields are written before the history is cleared, and applySnapshot() records nothing,
    // so the new edit starts with no steps.
    applySnapshot(snapshot);
    m_tagControl->reset();
    clearHistory();
    const QString status = fromDraft ? u"Restored your unsaved changes from the last edit."_s : QString();
    m_status->setText(status);
    m_status->setAccessibleName(status);
    m_status->setVisible(fromDraft);
}

QString SongEditForm::statusText() const
{
    // isHidden() tests only the label's own flag, so the text is reported even while the form
    // itself is not on screen.
    return m_status->isHidden() ? QString() : m_status->text();
}

EditSnapshot SongEditForm::snapshot() const
{
    // Tags come from m_tags, not from the chips; text still typed in the open tag field is not
    // part of the snapshot.
    EditSnapshot snapshot;
    snapshot.title = m_title->text();
    snapshot.genre = m_genre->text();
    snapshot.mood = m_mood->text();
    snapshot.bpm = m_bpm->text();
    snapshot.key = m_key->text();
    snapshot.lyrics = plainTextOf(m_lyrics);
    snapshot.notes = plainTextOf(m_notes);
    snapshot.tags = m_tags;
    return snapshot;
}

void SongEditForm::applySnapshot(const EditSnapshot &snapshot)
{
    m_applying = true;
    // Only fields whose text differs are rewritten, so an undo leaves the cursor and selection of
    // the untouched fields where they were.
    const auto setLine = [](QLineEdit *field, const QString &text) {
        if (field->text() != text)
            field->setText(text);
    };
    setLine(m_title, snapshot.title);
    setLine(m_genre, snapshot.genre);
    setLine(m_mood, snapshot.mood);
    setLine(m_bpm, snapshot.bpm);
    setLine(m_key, snapshot.key);
    if (plainTextOf(m_lyrics) != snapshot.lyrics)
        m_lyrics->setPlainText(snapshot.lyrics);
    if (plainTextOf(m_notes) != snapshot.notes)
        m_notes->setPlainText(snapshot.notes);
    m_tags = snapshot.tags;
    showTags();
    m_applying = false;
    // Read back from the widgets rather than copied from the argument, so the next edit is
    // compared with what the fields actually hold.
    m_shown = this->snapshot();
    // Runs after every apply, including undo, redo and start(), so the history's running burst is
    // ended before the next edit is recorded.
    m_history.endBurst();
}

void SongEditForm::edited(const QString &burst)
{
    // Skips changes made by applySnapshot() itself.
    if (m_applying)
        return;
    const EditSnapshot now = snapshot();
    // A signal with no real change records nothing; for example, textChanged for the same text, or
    // a tag list that is equal again.
    if (now == m_shown)
        return;
    // The history receives the state from before this edit, the burst name and the time.
    m_history.record(m_shown, burst, m_clock.elapsed());
    m_shown = now;
    Q_EMIT historyChanged();
}

void SongEditForm::setTags(const QStringList &tags)
{
    // Adding a tag that is already there leaves the list equal, so no step is recorded and no
    // signal is sent.
    if (tags == m_tags)
        return;
    m_tags = tags;
    showTags();
    // An empty burst name, unlike the field names used for typing.
    edited(QString());
}

void SongEditForm::showTags()
{
    // setTags() on the row rebuilds its chips, so the tint and accessible texts are set again on
    // every change.
    m_tagRow->setTags(m_tags);
    const QColor accent = Color::platformAccent(palette());
    for (TagChip *chip : m_tagRow->chips()) {
        chip->setTint(accent);
        chip->setAccessibleTexts(TagRules::chipName(chip->text()), TagRules::chipHint(true, false),
                                 TagRules::removeButtonName(chip->text()));
    }
}

void SongEditForm::commitNewTag()
{
    // The text is read before reset(), because reset() clears the field.
    const QString typed = m_tagControl->newTagText();
    m_tagControl->reset();
    setTags(TagRules::adding(m_tags, typed));
}

void SongEditForm::removeTag(const QString &tag)
{
    setTags(TagRules::removing(m_tags, tag));
}

void SongEditForm::undo()
{
    // The history gets the current form; when it has nothing to undo the form stays as it is and
    // no signal is sent.
    if (const std::optional<EditSnapshot> previous = m_history.undo(snapshot())) {
        applySnapshot(*previous);
        Q_EMIT historyChanged();
    }
}

void SongEditForm::redo()
{
    // Same as undo(): with nothing to redo, nothing changes and no signal is sent.
    if (const std::optional<EditSnapshot> next = m_history.redo(snapshot())) {
        applySnapshot(*next);
        Q_EMIT historyChanged();
    }
}

void SongEditForm::clearHistory()
{
    m_history.clear();
    Q_EMIT historyChanged();
}

bool SongEditForm::isAddingTag() const
{
    return m_tagControl->isAddingTag();
}

QString SongEditForm::newTagText() const
{
    return m_tagControl->newTagText();
}

bool SongEditForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The editor keeps undo and redo keys from the window's shortcuts; they reach it as
        // key presses below and are answered by the form's history.
        if (isUndoKey(static_cast<QKeyEvent *>(event))) {
            // Accepting the override delivers the key to the editor as a KeyPress instead of
            // firing a window shortcut.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QPlainTextEdit *>(watched);
        // Only plain-text editors: a line edit has no line separator to insert.
        if (editor && isLineBreakKey(key)) {
            // Stored lyrics know only line breaks: it breaks the line as Return does.
            editor->textCursor().insertBlock();
            editor->ensureCursorVisible();
            return true;
        }
        // All other keys go on to the editor unchanged.
        if (!isUndoKey(key))
            break;
        const QKeyCombination combination = key->keyCombination();
        // Only these two exact combinations emit a signal; any other binding that matches Undo or
        // Redo is still consumed, but emits nothing.
        if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z))
            Q_EMIT undoKeyPressed();
        else if (combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
            Q_EMIT redoKeyPressed();
        return true;
    }
    case QEvent::ContextMenu: {
        QWidget *editor = qobject_cast<QWidget *>(watched);
        // The event came from a viewport, so the editor is its parent.
        if (editor && !qobject_cast<QLineEdit *>(editor) && !qobject_cast<QPlainTextEdit *>(editor))
            editor = editor->parentWidget();
        QMenu *menu = nullptr;
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            menu = line->createStandardContextMenu();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
            menu = text->createStandardContextMenu();
        if (!menu)
            break;
        // Undo and Redo of the menu act on the form's history.
        const auto [undo, redo] = undoActions(menu);
        for (QAction *action : {undo, redo}) {
            if (!action)
                continue;
            // Dropping every triggered connection keeps the editor's own undo, which is switched
            // off, from running beside the form's.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            action->setEnabled(action == undo ? canUndo() : canRedo());
            connect(action, &QAction::triggered, this,
                    action == undo ? &SongEditForm::undoKeyPressed : &SongEditForm::redoKeyPressed);
        }
        // exec() blocks until the menu closes; the menu is then deleted, and returning true keeps
        // the editor from showing its own menu.
        menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        delete menu;
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
