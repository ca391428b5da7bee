#pragma once

#include "bridge/models/RecordListModel.h"
#include "bridge/records/ConversationPreview.h"
#include "bridge/records/VectorContact.h"
#include "shell/TabNavigationPayload.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class FailureNotice;
class ContactResolver;
class ContactRowDelegate;
class PayloadBinding;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The text-messages screen: the imported conversations by contact, a handful of previews
// of the chosen contact, and "Write About" to start a song about them on Explore.
class ConversationBrowserView : public QWidget
{
    Q_OBJECT

public:
    using WriteAboutAction = std::function<void(const QString &name)>;

    // The number of previews asked for.
    static constexpr qint64 previewLimit = 10;

    // Takes the backend, the contact resolver, the tab container's pending payload for the
    // Text Messages tab and an optional write-about action (called with the contact's name
    // as the archive holds it). A payload with a contact filter that arrives while the
    // screen exists selects the first contact whose name contains it, ignoring case.
    ConversationBrowserView(BackendViewModel *backend, ContactResolver *contactResolver,
                            PayloadBinding *incomingPayload, WriteAboutAction onWriteAbout, QWidget *parent = nullptr);

    // The name of the selected contact, as the backend's contact list gives it.
    std::optional<QString> selectedContact() const;
    // Selects the first contact of that exact name (none, or an unknown name, clears).
    void selectContact(const std::optional<QString> &name);
    bool hasWriteAboutAction() const { return bool(m_onWriteAbout); }
    // Calls the write-about action for a contact's name (nothing without an action).
    void writeAbout(const QString &name) const;

    const QList<ConversationPreview> &previews() const { return m_previews; }
    bool isLoading() const { return m_isLoading; }
    QListView *contactList() const { return m_contactList; }
    // Why the contacts could not be loaded (hidden while they load or loaded).
    FailureNotice *contactsFailure() const { return m_contactsFailure; }

private:
    // Takes a payload with a contact filter, whether or not a contact matches it.
    bool takePayload(const TabNavigationPayload &payload);
    void setSelected(const std::optional<VectorContact> &contact);
    void syncListSelection();
    QCoro::Task<> loadPreviews(QString name);
    void showDetail();
    void showPreviews();
    void refreshContacts();

    QPointer<BackendViewModel> m_backend;
    QPointer<ContactResolver> m_contactResolver;
    WriteAboutAction m_onWriteAbout;
    RecordListModel<VectorContact> *m_contacts;
    std::optional<VectorContact> m_selected;
    QList<ConversationPreview> m_previews;
    bool m_isLoading = false;
    // Why the previews of the selected contact could not be loaded, said with Retry.
    std::optional<QString> m_previewError;
    FailureNotice *m_previewFailure = nullptr;
    FailureNotice *m_contactsFailure = nullptr;
    // Counts preview requests; only the newest one's answer is shown.
    quint64 m_previewRequest = 0;

    QStackedWidget *m_contactPane;
    QListView *m_contactList;
    ContactRowDelegate *m_delegate;
    QStackedWidget *m_detail;
    QLabel *m_headerName;
    QLabel *m_headerCount;
    QPushButton *m_writeAbout = nullptr;
    QStackedWidget *m_previewPane;
    QWidget *m_cards;
    QVBoxLayout *m_cardStack;
};
