/*
 * Shows one song as a title label above a read-only lyrics view, one block per section headed by
 * its name in brackets and separated from the next by a blank line.
 */
#include "ExploreSongSlot.h"

#include "ui/TextStyles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExploreSongSlot::ExploreSongSlot(QWidget *parent) : QWidget(parent), m_title(new QLabel), m_lyrics(new QPlainTextEdit)
{
    setObjectName(u"ExploreSongSlot"_s);
    auto *layout = new QVBoxLayout(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    TextStyles::apply(m_title, TextStyle::Title2);
    m_lyrics->setReadOnly(true);
    m_lyrics->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_title);
    layout->addWidget(m_lyrics, 1);
}

void ExploreSongSlot::setSong(const Song &song)
{
    m_title->setText(song.title.value_or(u"Untitled"_s));
    QStringList sections;
    for (const SongSection &section : song.structure.value_or(QList<SongSection>())) {
        QString lyrics = section.lyrics;
        // Lyrics may hold a backslash followed by n instead of a line break, so "one\ntwo" shows
        // as two lines.
        lyrics.replace(u"\\n"_s, u"\n"_s);
        sections.append(u'[' + section.section + u"]\n"_s + lyrics);
    }
    m_lyrics->setPlainText(sections.join(u"\n\n"_s));
}
