#pragma once

#include "ContactStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

// Reads vCard 2.1, 3.0 and 4.0 text given in pieces of any size and keeps the parts the
// contact resolver needs. Works on bytes: lines end at LF, CRLF, CR CR LF or a lone CR;
// folded lines are joined before any decoding, so a fold inside a multi-byte character is
// harmless; quoted-printable values (with soft line breaks) and CHARSET parameters are
// decoded per value. A UTF-16 file is recognised by its byte-order mark. Lines that are
// not content lines are skipped, a card inside a card is read as a card of its own, and
// the values nobody needs (photos, logos, sounds, keys) are skipped without being held.
class VCardReader
{
public:
    // A longer logical line is cut (its property is ignored); bounds the memory per card.
    static constexpr qsizetype maximumLineLength = 1024 * 1024;

    void feed(QByteArrayView bytes);
    // Ends the input; a card that never ended is dropped.
    void finish();
    // The cards completed so far, handed over.
    QList<ContactRecord> takeCards();

    static QList<ContactRecord> read(QByteArrayView bytes);

private:
    struct Card
    {
        ContactRecord record;
        bool hasName = false;
        QString formattedName;
        QString kind;
        bool version21 = false;
    };
    enum class Encoding { unknown, utf8, utf16le, utf16be };

    void feedUtf8(QByteArrayView bytes);
    void physicalLine(QByteArrayView line);
    void logicalLine(const QByteArray &line);
    void flushPending();
    bool pendingIsSkipped() const;

    Encoding m_encoding = Encoding::unknown;
    QByteArray m_head; // the first bytes, until the encoding is known
    QByteArray m_utf16Carry;
    QByteArray m_carry; // the unfinished physical line
    bool m_lastWasCr = false;

    QByteArray m_pending; // the logical line being gathered
    bool m_havePending = false;
    bool m_pendingSkipped = false; // a value nobody needs: not gathered
    bool m_softBreak = false; // a quoted-printable value ended in "=": the next line continues it
    bool m_base64Run = false; // a vCard 2.1 base64 value continued on unindented lines

    std::vector<Card> m_open; // nested cards, innermost last
    QList<ContactRecord> m_cards;
};
