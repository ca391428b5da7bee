/*
 * Tests a vCard reader that turns raw bytes into ContactRecord entries with given name, family
 * name, phone numbers and e-mail addresses. Each row of read_data is read in two ways. One is all
 * at once with VCardReader::read. The other feeds a VCardReader pieces of 1, 2, 3 and 7 bytes,
 * taking cards after every feed and after finish. Folds, encodings and line ends split across
 * pieces must still give the same cards. photosAreNotHeld checks that a photo more than twice
 * maximumLineLength long does not keep the name and number from reading.
 */
#include "bridge/VCardReader.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One line per card: "given|family|phones|emails".
QStringList describe(const QList<ContactRecord> &cards)
{
    QStringList lines;
    // An empty list joins to an empty field, so a card with no e-mail ends in a bare bar.
    for (const ContactRecord &card : cards)
        lines.append(card.givenName + u'|' + card.familyName + u'|' + card.phoneNumbers.join(u',') + u'|'
                     + card.emailAddresses.join(u','));
    return lines;
}

// Writes an FF FE byte-order mark, then each UTF-16 code unit low byte first; for example 'A'
// (0x0041) gives 41 then 00.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

class TestVCardReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");

        // N lists the family name first, so N:Smith;Alice gives Alice|Smith.
        QTest::newRow("plain 3.0") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Alice;;;\r\n"
                                                 "TEL;TYPE=CELL:(555) 123-4567\r\nEMAIL:alice@example.com\r\n"
                                                 "END:VCARD\r\n")
                                   << QStringList{u"Alice|Smith|(555) 123-4567|alice@example.com"_s};
        // A trailing = is a soft break that joins the next line into the same value, so the note's
        // three physical lines form one property and TEL after it is still read.
        QTest::newRow("quoted-printable soft break inside a note")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Diaz;Ana\r\n"
                          "NOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0A=\r\nsecond: line=\r\nthird\r\n"
                          "TEL;CELL:555-0100\r\nEND:VCARD\r\n")
            << QStringList{u"Ana|Diaz|555-0100|"_s};
        // The soft break falls inside the given name, so its last character arrives on the next
        // physical line and must still decode as one character.
        QTest::newRow("quoted-printable name decoded") << QByteArray(
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91u=C3=B1ez;Jos=\r\n"
            "=C3=A9\r\nTEL:555-0101\r\nEND:VCARD\r\n") << QStringList{u"Jos\u00e9|\u00d1u\u00f1ez|555-0101|"_s};
        // A 2.1 parameter may be a bare value with no name=, and QUOTED-PRINTABLE alone still
        // turns on decoding; lines here end in bare LF.
        QTest::newRow("bare 2.1 parameters")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE:M=C3=BCller;Jan\n"
                          "END:VCARD\n")
            << QStringList{u"Jan|M\u00fcller||"_s};
        // The bytes of the N value are decoded with the named charset, not as UTF-8.
        QTest::newRow("Shift_JIS charset")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=SHIFT_JIS:\x8e\x52\x93\x63;\x91\xbe\x98\x59\r\n"
                          "TEL:090-1234-5678\r\nEND:VCARD\r\n")
            << QStringList{u"\u592a\u90ce|\u5c71\u7530|090-1234-5678|"_s};
        QTest::newRow("Windows-1252 charset")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=WINDOWS-1252:P\xe9rez;Jos\xe9\r\nEND:VCARD\r\n")
            << QStringList{u"Jos\u00e9|P\u00e9rez||"_s};
        // An unknown charset name does not drop the card; the ASCII name still reads.
        QTest::newRow("unknown charset falls back")
            << QByteArray("BEGIN:VCARD\r\nN;CHARSET=NO-SUCH-SET:Lee;Kim\r\nEND:VCARD\r\n")
            << QStringList{u"Kim|Lee||"_s};
        // A leading byte-order mark chooses the decoding and is not read as part of BEGIN, for
        // UTF-16 here and UTF-8 in the next row.
        QTest::newRow("UTF-16 with byte-order mark")
            << utf16le(u"BEGIN:VCARD\r\nVERSION:3.0\r\nN:\u00c5berg;\u00d6d\u00f6n\r\nTEL:555-0102\r\nEND:VCARD\r\n"_s)
            << QStringList{u"\u00d6d\u00f6n|\u00c5berg|555-0102|"_s};
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                             "BEGIN:VCARD\nN:Ng;Bao\nEND:VCARD\n")
                                               << QStringList{u"Bao|Ng||"_s};
        // CR CR LF counts as one line end, so continuation lines starting with a space still join;
        // the fold splits the phone number into +1 (555) 010- and 0199.
        QTest::newRow("iOS line ends with folded lines")
            << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Appleseed;John\r\r\n"
                          "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\r\n AAAAAAAAAAAAAAAAAAAAAAAA\r\r\n"
                          " BBBBBBBBBBBBBBBB\r\r\nTEL;type=CELL:+1 (555) 010-\r\r\n 0199\r\r\nEND:VCARD\r\r\n")
            << QStringList{u"John|Appleseed|+1 (555) 010-0199|"_s};
        // A bare CR on its own also ends a line.
        QTest::newRow("lone CR line ends")
            << QByteArray("BEGIN:VCARD\rN:Old;Mac\rTEL:555-0103\rEND:VCARD\r") << QStringList{u"Mac|Old|555-0103|"_s};
        // The fold falls between the two bytes of a UTF-8 character, and the joined value must
        // still give ü.
        QTest::newRow("fold inside a multi-byte character")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xc3\r\n \xbcller;J\xc3\xbcrgen\r\nEND:VCARD\r\n")
            << QStringList{u"J\u00fcrgen|M\u00fcller||"_s};
        // In 2.1, base64 data runs on unindented lines up to a blank line; those lines are not
        // taken as properties, and TEL after the blank line is read.
        QTest::newRow("2.1 base64 on unindented lines up to a blank line")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berry;Black\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
                          "/9j/4AAQSkZJRgABAQAAAQABAAD\r\nAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\nBBBB==\r\n\r\n"
                          "TEL;CELL:555-0104\r\nEND:VCARD\r\n")
            << QStringList{u"Black|Berry|555-0104|"_s};
        // Lines with no colon, such as a comment or an unfolded address continuation, are skipped
        // without ending the card; ADR adds nothing to the record.
        QTest::newRow("stray lines are skipped")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\n# exported by a program\nN:Stone;Sam\nADR:;;1 Main St\n"
                          "Springfield\nEMAIL:sam@example.com\nEND:VCARD\n")
            << QStringList{u"Sam|Stone||sam@example.com"_s};
        // A BEGIN inside a card starts a new card that is listed first, at its END. The outer card
        // then resumes and takes the TEL after it.
        QTest::newRow("nested card is its own card")
            << QByteArray("BEGIN:VCARD\nN:Outer;Olga\nBEGIN:VCARD\nN:Inner;Ivan\nTEL:555-0105\nEND:VCARD\n"
                          "TEL:555-0106\nEND:VCARD\n")
            << QStringList{u"Ivan|Inner|555-0105|"_s, u"Olga|Outer|555-0106|"_s};
        // EMAIL and TEL values have surrounding spaces trimmed.
        QTest::newRow("e-mail and phone trimmed")
            << QByteArray("BEGIN:VCARD\nN:Wu;Li\nEMAIL;TYPE=INTERNET: li@example.com \nTEL: 555-0107\nEND:VCARD\n")
            << QStringList{u"Li|Wu|555-0107|li@example.com"_s};
        // Without N, the FN value becomes the given name, and a tel: URI value loses its scheme.
        QTest::newRow("formatted name when no structured name")
            << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Solo Person\nTEL;VALUE=uri:tel:+1-555-0108\nEND:VCARD\n")
            << QStringList{u"Solo Person||+1-555-0108|"_s};
        // Input that ends inside a card yields only the complete cards, even after finish.
        QTest::newRow("card that never ends is dropped")
            << QByteArray("BEGIN:VCARD\nN:Done;Dana\nEND:VCARD\nBEGIN:VCARD\nN:Open;Oscar\n")
            << QStringList{u"Dana|Done||"_s};
    }

    void read()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(VCardReader::read(input)), expected);

        // The same cards whatever the pieces the bytes arrive in.
        for (const qsizetype piece : {1, 2, 3, 7}) {
            VCardReader reader;
            QList<ContactRecord> cards;
            for (qsizetype at = 0; at < input.size(); at += piece) {
                // The last piece may be shorter; min keeps the slice inside input.
                reader.feed(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)));
                // Cards are taken after every feed, so a card listed twice across takes would
                // break the comparison.
                cards.append(reader.takeCards());
            }
            // finish is called once after all bytes, and any cards it completes are taken just
            // after it.
            reader.finish();
            cards.append(reader.takeCards());
            QCOMPARE(describe(cards), expected);
        }
    }

    void photosAreNotHeld()
    {
        // A card with a photo far larger than the line bound still reads, name and number.
        QByteArray input("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
        // Each fold adds 77 bytes: CR LF, a space and 74 As; 40000 of them make 3,080,000 bytes.
        const QByteArray fold = "\r\n " + QByteArray(74, 'A');
        for (int i = 0; i < 40000; ++i)
            input += fold;
        input += "\r\nTEL:555-0109\r\nEND:VCARD\r\n";
        // The photo must exceed the line bound twice over for the check below to mean anything.
        QVERIFY(input.size() > 2 * VCardReader::maximumLineLength);
        QCOMPARE(describe(VCardReader::read(input)), QStringList{u"Photo|Big|555-0109|"_s});
    }
};

QTEST_GUILESS_MAIN(TestVCardReader)
#include "tst_vcardreader.moc"
