/*
 * A framed card showing one Song: a title row with a note symbol and a genre tag, up to three
 * lines of lyrics, a "Saved to library" line, and a slot holding the song's action view. The
 * constructor builds every label once. setSong fills them in and creates the SongActionsView only
 * on its first call, then updates that view for later songs. paintEvent draws a translucent
 * rounded card, inset from the widget's edges, before the frame paints itself.
 */
#include "ChatSongCard.h"

#include "song/SongActionsView.h"
#include "ui/Color.h"
#include "ui/FocusChain.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ChatSongCard::ChatSongCard(BackendViewModel *backend, QWidget *parent) : QFrame(parent), m_backend(backend)
{
    setObjectName(u"chatSongCard"_s);
    auto *outer = new QVBoxLayout(this);
    // Each margin is the card's inset from paintEvent (8 pixels horizontal, 4 vertical) plus 12
    // pixels of padding inside the card.
    outer->setContentsMargins(8 + 12, 4 + 12, 8 + 12, 4 + 12);
    outer->setSpacing(6);

    auto *titleRow = new QHBoxLayout;
    auto *note = new SymbolView(u"music.note"_s, 16, Color::brandAccent(), this);
    m_title = new QLabel(this);
    m_title->setObjectName(u"songCardTitle"_s);
    // Plain text, so a song's title is never read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    TextStyles::apply(m_title, TextStyle::Headline);
    m_genre = new QLabel(this);
    m_genre->setObjectName(u"songCardGenre"_s);
    m_genre->setTextFormat(Qt::PlainText);
    TextStyles::apply(m_genre, TextStyle::Caption);
    m_genre->setContentsMargins(6, 2, 6, 2);
    // The tag's background is the secondary text color at 15% opacity. HexArgb writes it as
    // #AARRGGBB so the style sheet keeps the alpha.
    m_genre->setStyleSheet(u"QLabel { background: %1; border-radius: 8px; }"_s.arg(
        Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.15).name(QColor::HexArgb)));
    titleRow->addWidget(note);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_genre);
    outer->addLayout(titleRow);

    m_lyrics = new QLabel(this);
    m_lyrics->setObjectName(u"songCardLyrics"_s);
    m_lyrics->setTextFormat(Qt::PlainText);
    m_lyrics->setWordWrap(true);
    TextStyles::apply(m_lyrics, TextStyle::Callout, TextForeground::Secondary);
    outer->addWidget(m_lyrics);

    auto *savedRow = new QHBoxLayout;
    auto *check = new SymbolView(u"checkmark.circle.fill"_s, 12, Color::green(), this);
    auto *saved = new QLabel(u"Saved to library"_s, this);
    saved->setObjectName(u"songCardSaved"_s);
    TextStyles::apply(saved, TextStyle::Caption);
    TextStyles::setTextColor(saved, Color::green());
    m_actionsSlot = new QWidget(this);
    m_actionsSlot->setObjectName(u"songActionsSlot"_s);
    auto *slotLayout = new QHBoxLayout(m_actionsSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    savedRow->addWidget(check);
    savedRow->addWidget(saved);
    savedRow->addStretch(1);
    savedRow->addWidget(m_actionsSlot);
    outer->addLayout(savedRow);
}

QString ChatSongCard::accessibleText(const Song &song)
{
    // For example, a song without a title gives "Generated song: Untitled. Saved to library.".
    return u"Generated song: "_s + song.title.value_or(u"Untitled"_s) + u". Saved to library."_s;
}

QString ChatSongCard::firstLyrics(const Song &song)
{
    // Without any sections the lyrics are empty.
    if (!song.structure || song.structure->isEmpty())
        return {};
    QString lyrics = song.structure->first().lyrics;
    // Turns each literal backslash-n pair in the text into a real line break.
    lyrics.replace(u"\\n"_s, u"\n"_s);
    return lyrics;
}

void ChatSongCard::setSong(const Song &song)
{
    m_song = song;
    m_title->setText(song.title.value_or(u"Untitled"_s));
    m_genre->setText(song.genre.value_or(QString()));
    // The tag is hidden only when there is no genre at all. A genre present but empty still leaves
    // the tag visible.
    m_genre->setVisible(song.genre.has_value());
    const QString lyrics = firstLyrics(song);
    // At most three lines.
    const QStringList lines = lyrics.split(u'\n');
    // For example, lyrics of five lines a to e show "a", "b" and "c…". Exactly three lines show no
    // ellipsis.
    m_lyrics->setText(lines.mid(0, 3).join(u'\n') + (lines.size() > 3 ? u"…"_s : QString()));
    // The lyrics are hidden only when there are no sections. A first section with empty lyrics
    // still leaves an empty label visible.
    m_lyrics->setVisible(song.structure && !song.structure->isEmpty());
    setAccessibleName(accessibleText(song));
    // Later songs update the existing view in place, so its slot and its place in the focus chain
    // stay the same.
    if (m_actions) {
        m_actions->setSong(song);
    } else {
        m_actions = new SongActionsView(song, m_backend, {}, m_actionsSlot);
        m_actionsSlot->layout()->addWidget(m_actions);
        // Made after the message input, the actions would come after it on Tab although
        // the card shows above it.
        FocusChain::placeAfter(this, {m_actions});
    }
}

void ChatSongCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets put the 1-pixel pen on whole pixels. The 8 and 4 insets match the
    // outer margins.
    const QRectF card = QRectF(rect()).adjusted(8.5, 4.5, -8.5, -4.5);
    painter.setPen(QPen(Color::withOpacity(Color::brandAccent(), 0.3), 1));
    painter.setBrush(Color::withOpacity(palette().color(QPalette::Window), 0.5));
    painter.drawRoundedRect(card, 8, 8);
    // The base frame is painted after the card, on top of it.
    QFrame::paintEvent(event);
}
