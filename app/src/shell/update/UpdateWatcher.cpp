#include "shell/update/UpdateWatcher.h"

#include "shell/AboutView.h"
#include "shell/AppContext.h"
#include "shell/update/UpdateNotificationView.h"
#include "shell/update/core/UpdateChecker.h"

#include <QWidget>

namespace {

using Flag = bool (AppContext::*)() const;
using SetFlag = void (AppContext::*)(bool);

// Opens a Sheet over `window` while the context's flag is on and closes it with
// `closeResult` when it is off; a sheet that finishes turns the flag off. A sheet closed
// earlier and not yet deleted counts as gone.
template <typename Sheet>
void syncSheet(QPointer<Sheet> &sheet, QWidget *window, AppContext *context, QObject *owner, Flag flag, SetFlag setFlag,
               int closeResult)
{
    const bool wanted = (context->*flag)();
    const bool open = sheet && sheet->isVisible();
    if (wanted && !open) {
        sheet = new Sheet(context->updateChecker(), window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &QDialog::finished, owner, [guard = QPointer<AppContext>(context), setFlag] {
            if (guard)
                (guard.data()->*setFlag)(false);
        });
        sheet->open();
    } else if (!wanted && open) {
        sheet->done(closeResult); // a mandatory update sheet stays
    }
}

} // namespace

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
    if (m_context && m_window)
        syncSheet(m_updateSheet, m_window, m_context, this, &AppContext::showUpdateSheet,
                  &AppContext::setShowUpdateSheet, QDialog::Rejected);
}

void UpdateWatcher::syncAboutBox()
{
    if (m_context && m_window)
        syncSheet(m_aboutBox, m_window, m_context, this, &AppContext::showAbout, &AppContext::setShowAbout,
                  QDialog::Accepted);
}
