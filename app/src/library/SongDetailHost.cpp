#include "SongDetailHost.h"

#include "bridge/BackendViewModel.h"
#include "ui/Labels.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SongDetailHost::SongDetailHost(BackendViewModel *backend, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_title(Labels::make(QString(), TextStyle::Title2, TextForeground::Primary, this)),
      m_lyrics(new QPlainTextEdit(this))
{
    setObjectName(u"songDetailHost"_s);
    auto *column = new QVBoxLayout(this);
    m_title->setObjectName(u"songTitle"_s);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_lyrics->setObjectName(u"songLyrics"_s);
    m_lyrics->setReadOnly(true);
    m_lyrics->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_lyrics, 1);
}

void SongDetailHost::setSong(const Song &song)
{
    m_song = song;
    m_title->setText(song.title.value_or(u"Untitled"_s));
    QStringList blocks;
    for (const SongSection &section : song.structure.value_or(QList<SongSection>())) {
        QString lyrics = section.lyrics;
        lyrics.replace(u"\\n"_s, u"\n"_s);
        blocks.append(u"["_s + section.section + u"]\n"_s + lyrics);
    }
    m_lyrics->setPlainText(blocks.join(u"\n\n"_s));
}
