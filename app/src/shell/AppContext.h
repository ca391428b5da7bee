#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class AppSettings;
class BackendViewModel;
class ChatConversationStore;
class ContactResolver;
class SongGenerationQueue;
class UpdateChecker;

// The application's shared objects, made once per run in this order and handed to every
// window: the settings, the backend view model, the contact resolver, the song queue and
// the update checker. Making them starts no work. Also holds the application-wide flags:
// the stored "onboardingComplete" and the two sheet flags every main window shares.
class AppContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY onboardingCompleteChanged)
    Q_PROPERTY(bool showUpdateSheet READ showUpdateSheet WRITE setShowUpdateSheet NOTIFY showUpdateSheetChanged)
    Q_PROPERTY(bool showAbout READ showAbout WRITE setShowAbout NOTIFY showAboutChanged)

public:
    static QString onboardingCompleteKey();

    explicit AppContext(QObject *parent = nullptr);
    // Takes over the given objects (tests hand in their own); a null one is made here,
    // over `settings`. Null settings are the application's; given ones stay the caller's
    // and outlive the context.
    AppContext(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
               UpdateChecker *updateChecker, AppSettings *settings = nullptr, QObject *parent = nullptr);
    ~AppContext() override;

    BackendViewModel *backend() const { return m_backend; }
    ContactResolver *contactResolver() const { return m_contactResolver; }
    SongGenerationQueue *songQueue() const { return m_songQueue; }
    UpdateChecker *updateChecker() const { return m_updateChecker; }
    AppSettings *settings() const { return m_settings; }
    // The one store of chat sessions every chat screen shares; made (and its file read) on first use.
    ChatConversationStore *chatStore();

    // The stored "onboardingComplete" of the settings; false while the key is absent.
    bool onboardingComplete() const;
    void setOnboardingComplete(bool complete);

    bool showUpdateSheet() const { return m_showUpdateSheet; }
    void setShowUpdateSheet(bool show);
    bool showAbout() const { return m_showAbout; }
    void setShowAbout(bool show);

    // Opens the window of one song, or raises it when it is open already.
    void openSongWindow(const QString &songId);
    // File ▸ New Window from any window: asks the application for a further main window.
    void requestNewMainWindow();

    // Whether the user agrees to quit: true at once while no song of the queue is waiting or
    // being generated and no settings screen holds unsaved changes, else the answer to the
    // question that names them ("N songs in the queue have not been generated. Quit anyway?",
    // Cancel being the default); the count in it follows the queue while it is open. Once
    // agreed, the quit's own closing of the windows asks nothing more.
    bool confirmQuit(QWidget *parent);
    // Closing `window` quits when no other window stays open: then as confirmQuit().
    bool confirmWindowClose(QWidget *window);
    // File ▸ Quit: asks as confirmQuit() does, then quits through the application's quit,
    // which closes every window. A window that refuses to close ends that quit, and with it
    // the agreement: the next close or quit asks again.
    void requestQuit(QWidget *parent);
    // A quit the system asked for (a termination signal, the session ending): never asked.
    void agreeToQuit() { m_quitAgreed = true; }
    bool isQuitAgreed() const { return m_quitAgreed; }
    // The text of the quit question for `waiting` songs of the queue and settings left
    // unsaved (or not).
    static QString quitQuestion(int waiting, bool settingsUnsaved);

Q_SIGNALS:
    void newMainWindowRequested();
    void onboardingCompleteChanged(bool complete);
    void showUpdateSheetChanged(bool show);
    void showAboutChanged(bool show);

private:
    // A window the quit would close is still shown.
    static bool hasOpenWindow();
    // A settings screen of any window holds changes not saved.
    static bool hasUnsavedSettings();

    AppSettings *m_settings;
    BackendViewModel *m_backend;
    ContactResolver *m_contactResolver;
    SongGenerationQueue *m_songQueue;
    UpdateChecker *m_updateChecker;
    ChatConversationStore *m_chatStore = nullptr;
    bool m_showUpdateSheet = false;
    bool m_showAbout = false;
    bool m_quitAgreed = false;
};
