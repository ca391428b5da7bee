#pragma once

#include <QMainWindow>
#include <QPointer>

class AppContext;
class ContentView;
class OnboardingView;

// A main window: the first-run wizard until onboarding is complete, then the tab
// container, switched in place. Its selected tab is kept with its geometry in the settings
// under its state slot (AppSettings::windowStateGroup). Each window watches the shared
// update and About flags (UpdateWatcher).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1000, 700};
    static constexpr QSize minimumWindowSize{900, 600};

    // `restore` reads the slot's saved geometry and selected tab; a new window starts at
    // the default size on the first tab.
    MainWindow(AppContext *context, int stateSlot, bool restore, QWidget *parent = nullptr);

    AppContext *context() const { return m_context; }
    int stateSlot() const { return m_stateSlot; }
    // The tab container, or nullptr while the wizard shows.
    ContentView *contentView() const { return m_contentView; }
    OnboardingView *onboardingView() const { return m_onboardingView; }
    int selectedTab() const { return m_selectedTab; }

    void saveState() const;
    // Removes the state stored for the window's slot.
    void forgetState() const;

Q_SIGNALS:
    void newWindowRequested();
    // The window's content appeared for the first time / went away with the window.
    void contentAppeared(MainWindow *window);
    void contentDisappeared(MainWindow *window);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // The application's further menu commands.
    void installCommandMenus();
    void showContent();

    QPointer<AppContext> m_context;
    int m_stateSlot;
    int m_selectedTab = 0;
    ContentView *m_contentView = nullptr;
    OnboardingView *m_onboardingView = nullptr;
    bool m_appeared = false;
    bool m_disappeared = false;
};
