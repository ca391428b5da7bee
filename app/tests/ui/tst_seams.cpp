/*
 * Tests the seams through which screens reach the URL opener, clipboard, file dialogs, message
 * boxes and print service. A TestSeams object installs recording fakes as Seams::current() for its
 * lifetime and puts back the set that was current when it goes; nested ones stack. The fakes
 * replay preset answers in order and log every request for later checks. The desktop
 * implementations are driven through real modal widgets: a zero-delay or polling timer finds the
 * active modal box or dialog once the blocking call has entered its event loop, inspects it and
 * answers it. HOME is pointed at a temporary folder to check where the save dialog starts.
 */
#include "shell/DesktopLinks.h"
#include "ui/seams/DesktopClipboard.h"
#include "ui/seams/DesktopFileDialogs.h"
#include "ui/seams/DesktopMessageBoxes.h"
#include "ui/testing/TestSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QUrl>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Shared alert with Delete at index 0 and Cancel at index 1. ask returns the index of the button
// chosen, and every dismissal in these tests comes back as 1, the Cancel-role button.
const MessageBoxes::Message deleteAlert{
    MessageBoxes::Icon::Warning,
    u"Delete this song?"_s,
    u"This cannot be undone."_s,
    QString(),
    {{u"Delete"_s, MessageBoxes::Role::Destructive}, {u"Cancel"_s, MessageBoxes::Role::Cancel}},
    {}};

// Markup holding a link, an image and bold text. It is used to check that alert text shows
// literally and that no link in it can be followed.
const QString hostile = u"<a href=\"file:///etc/passwd\">x</a><img src=\"file:///x\"><b>bold</b>"_s;

// Stands in for the desktop's handler of file links: records what would have been opened.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Every URL that QDesktopServices routes here, in order; the test expects this to stay empty.
    QList<QUrl> urls;

public Q_SLOTS:
    // Named to match the "open" slot name passed to QDesktopServices::setUrlHandler.
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestSeamsProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testSeamsAreInstalledForTheirLifetime()
    {
        // Copied before any TestSeams exists, so the final check can confirm that the outer
        // implementations come back.
        const Seams before = Seams::current();
        {
            TestSeams seams;
            QCOMPARE(&Seams::current().urlOpener(), &seams.urlOpener());
            // DesktopLinks::open goes through the current URL opener; the fake records the URL
            // and, by default, reports success.
            QVERIFY(DesktopLinks::open(QUrl(u"https://example.org/help"_s)));
            // From here the fake reports failure, but it still records the URL. That is why both
            // URLs appear in the list checked below.
            seams.urlOpener().result = false;
            QVERIFY(!Seams::current().urlOpener().open(QUrl(u"file:///tmp/song.txt"_s)));
            QCOMPARE(seams.urlOpener().opened,
                     (QList<QUrl>{QUrl(u"https://example.org/help"_s), QUrl(u"file:///tmp/song.txt"_s)}));
            {
                // The inner set shadows the outer one only until its scope ends. The check after
                // the block shows that the outer clipboard is current again.
                TestSeams inner;
                QCOMPARE(&Seams::current().clipboard(), &inner.clipboard());
            }
            QCOMPARE(&Seams::current().clipboard(), &seams.clipboard());
            // A copy handed to a screen shares the implementations.
            seams.seams().clipboard().setText(u"lyrics"_s);
            QCOMPARE(seams.clipboard().text(), u"lyrics"_s);
        }
        // Once seams is destroyed, current() again hands out exactly the objects that were in
        // place before.
        QCOMPARE(&Seams::current().urlOpener(), &before.urlOpener());
    }

    void fileDialogsTakePresetAnswersInOrder()
    {
        TestSeams seams;
        // Answers are taken front to back, one per dialog call; an empty string stands for the
        // user pressing Cancel.
        seams.fileDialogs().nextAnswers = {u"/tmp/a.json"_s, QString()};
        FileDialogs &dialogs = Seams::current().fileDialogs();
        QCOMPARE(dialogs.openFile(nullptr, u"Import Library..."_s, u"JSON (*.json)"_s), u"/tmp/a.json"_s);
        QCOMPARE(dialogs.saveFile(nullptr, u"Export"_s, u"lyrantis-library-export.json"_s, u"JSON (*.json)"_s),
                 QString()); // the preset Cancel
        QCOMPARE(dialogs.openDirectory(nullptr, u"Adapter"_s), QString()); // nothing preset: cancelled
        // Every call is logged, including the one that had no preset answer, with its kind, filter
        // and suggested name.
        const auto &requests = seams.fileDialogs().requests;
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].kind, TestFileDialogs::Kind::SaveFile);
        QCOMPARE(requests[1].suggestedName, u"lyrantis-library-export.json"_s);
        QCOMPARE(requests[0].filter, u"JSON (*.json)"_s);
        QCOMPARE(requests[2].kind, TestFileDialogs::Kind::OpenDirectory);
    }

    void testMessageBoxesAnswerByButtonText_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("chosen");
        QTest::newRow("Delete") << QStringList{u"Delete"_s} << 0;
        QTest::newRow("Cancel") << QStringList{u"Cancel"_s} << 1;
        QTest::newRow("nothing preset: dismissed") << QStringList() << 1;
        // An answer that matches no button's text is treated as a dismissal, the same as having
        // nothing preset.
        QTest::newRow("not a button: dismissed") << QStringList{u"OK"_s} << 1;
    }

    void testMessageBoxesAnswerByButtonText()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, chosen);
        TestSeams seams;
        seams.messageBoxes().nextAnswers = answers;
        QCOMPARE(Seams::current().messageBoxes().ask(nullptr, deleteAlert), chosen);
        QCOMPARE(seams.messageBoxes().shown.size(), 1);
        QCOMPARE(seams.messageBoxes().shown[0].title, u"Delete this song?"_s);
        // The preset answer is used up even when it matched no button, so it cannot leak into the
        // next alert.
        QVERIFY(seams.messageBoxes().nextAnswers.isEmpty());
    }

    void desktopMessageBoxesMapButtonsAndEscape_data()
    {
        QTest::addColumn<QString>("press"); // a button text, or empty for Escape
        QTest::addColumn<int>("chosen");
        QTest::newRow("Delete") << u"Delete"_s << 0;
        QTest::newRow("Cancel") << u"Cancel"_s << 1;
        QTest::newRow("Escape") << QString() << 1;
    }

    void desktopMessageBoxesMapButtonsAndEscape()
    {
        QFETCH(QString, press);
        QFETCH(int, chosen);
        QWidget window;
        window.show();
        QStringList seenButtons;
        QString seenText;
        // The zero-delay timer fires only once ask has started its modal loop, so by then the box
        // is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Title and body are joined with a bar so one comparison checks both.
            seenText = box->windowTitle() + u'|' + box->text();
            for (QAbstractButton *button : box->buttons()) {
                seenButtons.append(button->text());
                // For the Escape row press is empty; the Escape key goes to the box further down
                // instead of a click.
                if (button->text() == press)
                    button->click();
            }
            if (press.isEmpty())
                QTest::keyClick(box, Qt::Key_Escape);
        });
        DesktopMessageBoxes boxes;
        QCOMPARE(boxes.ask(&window, deleteAlert), chosen);
        QCOMPARE(seenText, u"Delete this song?|This cannot be undone."_s);
        // Sorted because the box may lay out its buttons in the platform's order, not the order
        // they were given.
        seenButtons.sort();
        QCOMPARE(seenButtons, (QStringList{u"Cancel"_s, u"Delete"_s}));
    }

    // Outside text in any part of an alert (a backend's message, a package name) is shown as
    // written: no markup is rendered and clicking where a link would be opens nothing.
    void desktopMessageBoxesShowOutsideTextAsWritten()
    {
        OpenedUrls opened;
        // Routes every scheme the hostile markup could link to into the recorder, so a followed
        // link shows up in opened.
        for (const QString &scheme : {u"file"_s, u"http"_s, u"https"_s})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
        QWidget window;
        window.show();
        QStringList shown;
        QStringList notPlain;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            const QList<QLabel *> labels = box->findChildren<QLabel *>();
            for (QLabel *label : labels) {
                // Empty or hidden labels, such as the one holding the icon, are skipped. The title
                // is the window caption and never reaches a label, so only the main and
                // informative texts are collected.
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                shown.append(label->text());
                if (label->textFormat() != Qt::PlainText)
                    notPlain.append(label->objectName());
                // Click along the first line, where a rendered link would lie.
                const QRect area = label->contentsRect();
                // y is half a line down from the top of the contents, the middle of the first line
                // of text.
                const int y = area.top() + label->fontMetrics().height() / 2;
                // Thirteen clicks, every 3 pixels from 1 to 37 across the start of the line, to
                // hit any link drawn there.
                for (int x = area.left() + 1; x < area.left() + 40; x += 3)
                    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, y));
            }
            // Rejecting closes the box, so the blocking ask call below returns.
            box->reject();
        });
        DesktopMessageBoxes boxes;
        boxes.ask(&window, MessageBoxes::Message{MessageBoxes::Icon::Warning, u"Install "_s + hostile,
                                                 u"Main "_s + hostile, u"Informative "_s + hostile, {}, {}});
        // The handlers are removed so they do not outlive opened, which is destroyed at the end of
        // this function.
        for (const QString &scheme : {u"file"_s, u"http"_s, u"https"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        shown.sort();
        // After sorting, Informative comes before Main.
        QCOMPARE(shown, (QStringList{u"Informative "_s + hostile, u"Main "_s + hostile}));
        QVERIFY2(notPlain.isEmpty(), qPrintable(u"rendered as markup: "_s + notPlain.join(u", "_s)));
        QVERIFY2(opened.urls.isEmpty(), qPrintable(opened.urls.value(0).toString()));
    }

    // The desktop's save dialog opens in the folder of the last file saved, else in
    // Documents, else in the home folder; never in the working folder.
    void desktopSaveDialogStartsInTheLastFolder()
    {
        QTemporaryDir home;
        // HOME is saved and later restored because the dialog's fallback folders are found under
        // it.
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        DesktopFileDialogs dialogs;
        // Opens the dialog, notes its folder, then saves the suggested name in `folder`, or cancels.
        const auto save = [&dialogs](const QString &folder = QString()) {
            QString shown;
            // saveFile blocks in its own event loop, so a repeating 10 ms timer keeps looking for
            // the dialog and stops once it has found it.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                poll.stop();
                // The folder the dialog opened in is noted before anything is changed in it.
                shown = dialog->directory().absolutePath();
                if (folder.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->setDirectory(folder);
                    static_cast<QDialog *>(dialog)->accept();
                }
            });
            poll.start();
            // Returns the folder the dialog opened in and the path chosen, which is empty when the
            // dialog was rejected.
            const QString chosen = dialogs.saveFile(nullptr, u"Export"_s, u"song.txt"_s, u"Text (*.txt)"_s);
            return std::pair(shown, chosen);
        };

        // With no Documents folder yet, the dialog starts in home.
        QCOMPARE(save().first, QDir(home.path()).absolutePath());
        QVERIFY(QDir(home.path()).mkpath(u"Documents/exports"_s));
        const QString documents = home.path() + u"/Documents"_s;
        // Once Documents exists it is preferred over home.
        QCOMPARE(save().first, documents);
        // This save still opens in Documents; picking exports joins the suggested song.txt onto
        // that folder.
        const auto [shown, chosen] = save(documents + u"/exports"_s);
        QCOMPARE(shown, documents);
        QCOMPARE(chosen, documents + u"/exports/song.txt"_s);
        // The folder of the last file saved now wins over Documents.
        QCOMPARE(save().first, documents + u"/exports"_s);
        // The last folder has gone: Documents again.
        QVERIFY(QDir(documents + u"/exports"_s).removeRecursively());
        // When the remembered folder no longer exists, the dialog falls back to Documents again.
        QCOMPARE(save().first, documents);
        // With no remembered folder given, a suggested name that is already an absolute path comes
        // back unchanged.
        QCOMPARE(DesktopFileDialogs::startPath(QString(), u"/abs/x.txt"_s), u"/abs/x.txt"_s);
        qputenv("HOME", savedHome);
    }

    void clipboardsKeepThePlainText()
    {
        DesktopClipboard desktop;
        // Brackets and the newline survive the round trip through the desktop clipboard unchanged.
        desktop.setText(u"[VERSE 1]\nLine"_s);
        QCOMPARE(desktop.text(), u"[VERSE 1]\nLine"_s);

        TestSeams seams;
        Seams::current().clipboard().setText(u"one"_s);
        Seams::current().clipboard().setText(u"two"_s);
        QCOMPARE(seams.clipboard().text(), u"two"_s);
        // text holds only the latest copy, while copies logs every setText call in order.
        QCOMPARE(seams.clipboard().copies, (QStringList{u"one"_s, u"two"_s}));
    }

    void printJobsAreRecordedAndRenderable()
    {
        TestSeams seams;
        // The paint callback receives the printable page area. The test keeps that area so it can
        // check the size the job was drawn at.
        PrintService::Job job;
        job.documentName = u"Song"_s;
        QRectF pageSeen;
        job.paint = [&pageSeen](QPainter &painter, const QRectF &page) {
            pageSeen = page;
            painter.fillRect(QRectF(0, 0, 10, 10), Qt::black);
        };
        QVERIFY(Seams::current().printService().print(nullptr, job).printed);
        seams.printService().result = false; // the user cancels the panel
        const PrintService::Outcome cancelled = Seams::current().printService().print(nullptr, job);
        // A cancelled print is neither printed nor failed, so callers can tell it apart from an
        // error.
        QVERIFY(!cancelled.printed && !cancelled.failed());
        // Both calls are recorded, including the cancelled one.
        QCOMPARE(seams.printService().jobs.size(), 2);
        QCOMPARE(seams.printService().jobs[0].documentName, u"Song"_s);

        // Renders the recorded job to an image, calling its paint callback; pageSeen is set at
        // this point.
        const QImage page = TestPrintService::render(seams.printService().jobs[0]);
        // The page is 612 by 792 points with 36 points off each side, so paint is handed a 540 by
        // 720 area.
        QCOMPARE(pageSeen, QRectF(0, 0, 612 - 72, 792 - 72));
        // The 10-point square drawn at the paint origin lands from 36 to 46 on the page image, so
        // 40,40 is black while 30,30, in the margin, stays white.
        QCOMPARE(page.pixelColor(40, 40), QColor(Qt::black)); // inside the 36-point margin
        QCOMPARE(page.pixelColor(30, 30), QColor(Qt::white));
    }
};

QTEST_MAIN(TestSeamsProgram)
#include "tst_seams.moc"
