/*
 * Opens and closes a window's update sheet and About box to follow the context's two show flags.
 * When a dialog finishes, its flag is written back to false. A dialog is built only when its flag
 * is true and none is held.
 */
#include "UpdateWatcher.h"

#include "AboutView.h"
#include "AppContext.h"
#include "UpdateNotificationView.h"
#include "shell/core/UpdateChecker.h"

#include <QWidget>

UpdateWatcher::UpdateWatcher(QWidget *window, AppContext *context)
    : QObject(window), m_window(window), m_context(context)
{
    if (UpdateChecker *checker = context->updateChecker()) {
        // Only a change to true opens the sheet; an offer already standing does not.
        connect(checker, &UpdateChecker::updateAvailableChanged, this, [this](bool available) {
            if (available && m_context)
                m_context->setShowUpdateSheet(true);
        });
    }
    connect(context, &AppContext::showUpdateSheetChanged, this, &UpdateWatcher::syncUpdateSheet);
    connect(context, &AppContext::showAboutChanged, this, &UpdateWatcher::syncAboutBox);
    // Syncing once here picks up flags that were already set before the watcher existed.
    syncUpdateSheet();
    syncAboutBox();
}

UpdateNotificationView *UpdateWatcher::updateSheet() const
{
    return m_updateSheet;
}

AboutView *UpdateWatcher::aboutBox() const
{
    return m_aboutBox;
}

void UpdateWatcher::syncUpdateSheet()
{
    if (!m_context || !m_window)
        return;
    if (m_context->showUpdateSheet() && !m_updateSheet) {
        m_updateSheet = new UpdateNotificationView(m_context->updateChecker(), m_window);
        m_updateSheet->setAttribute(Qt::WA_DeleteOnClose);
        // finished fires for any result, so dismissing the sheet clears the flag and a later true
        // can open it again.
        connect(m_updateSheet, &QDialog::finished, this, [this] {
            if (m_context)
                m_context->setShowUpdateSheet(false);
        });
        m_updateSheet->open();
    } else if (!m_context->showUpdateSheet() && m_updateSheet && m_updateSheet->isVisible()) {
        m_updateSheet->done(QDialog::Rejected); // a mandatory sheet stays
    }
}

void UpdateWatcher::syncAboutBox()
{
    if (!m_context || !m_window)
        return;
    if (m_context->showAbout() && !m_aboutBox) {
        m_aboutBox = new AboutView(m_context->updateChecker(), m_window);
        m_aboutBox->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_aboutBox, &QDialog::finished, this, [this] {
            if (m_context)
                m_context->setShowAbout(false);
        });
        m_aboutBox->open();
    } else if (!m_context->showAbout() && m_aboutBox && m_aboutBox->isVisible()) {
        // Closed with Accepted rather than the sheet's Rejected; either way, its finished handler
        // sets the flag to false.
        m_aboutBox->done(QDialog::Accepted);
    }
}
