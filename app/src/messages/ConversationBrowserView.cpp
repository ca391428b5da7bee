/*
 * Builds the messages screen. On the left is a contact list that follows the backend's contacts.
 * On the right is either a placeholder or the selected contact's header and conversation previews.
 * A selection, whether from the list's selection model or from a navigation payload, goes through
 * selectContact and setSelected, which keep the list in step, redraw the header and start
 * loadPreviews. Each preview request takes a new number from m_previewRequest, and an answer is
 * shown only while its number is still the newest. refreshContacts picks the left pane's page from
 * the backend's load state for "list_contacts"; showPreviews picks the right pane's page from
 * m_isLoading, m_previewError and m_previews.
 */
#include "ConversationBrowserView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "shell/PayloadBinding.h"
#include "messages/ContactRowDelegate.h"
#include "messages/ConversationPreviewCard.h"
#include "ui/FailureNotice.h"
#include "ui/core/ErrorText.h"
#include "ui/ActionButtonStyle.h"
#include "messages/core/ContactFilter.h"
#include "ui/InfoBanner.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A bar behind a header, a shade off the window.
void barBackground(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    // A factor of 104 makes the bar's window colour slightly darker than the window around it.
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(104));
    widget->setPalette(palette);
}

} // namespace

ConversationBrowserView::ConversationBrowserView(BackendViewModel *backend, ContactResolver *contactResolver,
                                                 PayloadBinding *incomingPayload, WriteAboutAction onWriteAbout,
                                                 QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_contactResolver(contactResolver),
      m_onWriteAbout(std::move(onWriteAbout)),
      m_contacts(new RecordListModel<VectorContact>([](const VectorContact &c) { return c.name; }, this))
{
    setObjectName(u"ConversationBrowserView"_s);
    // The model's text for a row uses the same resolved name as the painted row, e.g. "<name>, 12
    // conversations".
    m_contacts->setDisplayText([this](const VectorContact &c) -> QString {
        return m_delegate->shownName(c.name) + u", "_s + QString::number(c.chunkCount) + u" conversations"_s;
    });

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    // Left: the contacts.
    auto *left = new QWidget(split);
    left->setMinimumWidth(200);
    left->setMaximumWidth(350);
    auto *leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(0);
    auto *title = Labels::make(u"Text Message Contacts"_s, TextStyle::Headline, TextForeground::Primary, left);
    title->setContentsMargins(8, 8, 8, 8);
    barBackground(title);
    leftStack->addWidget(title);
    leftStack->addWidget(divider(left));

    // Pages of the contact pane: 0 the empty archive's banner, 1 the list, 2 a blank page;
    // refreshContacts picks among them by these indexes.
    m_contactPane = new QStackedWidget(left);
    auto *empty = new QWidget(m_contactPane);
    auto *emptyStack = new QVBoxLayout(empty);
    emptyStack->setSpacing(8);
    emptyStack->addStretch(1);
    emptyStack->addWidget(new SymbolView(u"person.2"_s, QFontMetrics(TextStyles::font(TextStyle::LargeTitle)).height(),
                                         TextStyles::foreground(TextForeground::Tertiary, palette()), empty),
                          0, Qt::AlignHCenter);
    auto *banner = new InfoBanner(
        u"arrow.down.doc"_s,
        u"No message data found. Run 'Ingest Messages' in Settings to import your iMessage conversations."_s, empty);
    banner->setObjectName(u"noContactsBanner"_s);
    // In the narrow pane the text wraps to more lines than the banner's own size hint holds: it
    // takes the height its width needs (the stretches around it give up theirs).
    QSizePolicy bannerPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    bannerPolicy.setHeightForWidth(true);
    banner->setSizePolicy(bannerPolicy);
    emptyStack->addWidget(banner);
    emptyStack->addStretch(1);
    m_contactPane->addWidget(empty);

    m_contactList = new QListView(m_contactPane);
    m_contactList->setObjectName(u"contactList"_s);
    m_contactList->setAccessibleName(u"Text Message Contacts"_s);
    m_delegate = new ContactRowDelegate(contactResolver, m_contactList);
    m_contactList->setItemDelegate(m_delegate);
    m_contactList->setModel(m_contacts);
    m_contactList->setUniformItemSizes(true);
    m_contactList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_contactList->setFrameShape(QFrame::NoFrame);
    m_contactPane->addWidget(m_contactList);

    // Until the first answer, and after a failed one, neither rows nor the empty archive's banner.
    m_contactPane->addWidget(new QWidget(m_contactPane));
    // Contacts that could not be loaded are said above the list (which keeps the rows it had),
    // with a way to ask again.
    m_contactsFailure = new FailureNotice(left);
    m_contactsFailure->setObjectName(u"contactsFailure"_s);
    m_contactsFailure->setContentsMargins(8, 8, 8, 8);
    // Retry only asks again; the answer comes back through the contactsChanged and
    // loadStateChanged connections made below.
    m_contactsFailure->setAction(u"Retry"_s, [this] {
        if (m_backend)
            m_backend->listContacts();
    });
    leftStack->addWidget(m_contactsFailure);
    leftStack->addWidget(m_contactPane, 1);
    split->addWidget(left);

    // Right: the placeholder or the selected contact.
    m_detail = new QStackedWidget(split);
    auto *placeholder = new QWidget(m_detail);
    auto *placeholderStack = new QVBoxLayout(placeholder);
    placeholderStack->setSpacing(8);
    placeholderStack->addStretch(1);
    placeholderStack->addWidget(
        new SymbolView(u"message"_s, 40, TextStyles::foreground(TextForeground::Tertiary, palette()), placeholder), 0,
        Qt::AlignHCenter);
    placeholderStack->addWidget(Labels::make(u"Select a contact to browse text messages"_s, TextStyle::Body,
                                             TextForeground::Tertiary, placeholder),
                                0, Qt::AlignHCenter);
    placeholderStack->addStretch(1);
    m_detail->addWidget(placeholder);

    auto *detail = new QWidget(m_detail);
    auto *detailStack = new QVBoxLayout(detail);
    detailStack->setContentsMargins(0, 0, 0, 0);
    detailStack->setSpacing(0);
    auto *header = new QWidget(detail);
    header->setObjectName(u"contactHeader"_s);
    barBackground(header);
    auto *headerRow = new QHBoxLayout(header);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    m_headerName = Labels::bold(QString(), TextStyle::Title2, header);
    m_headerName->setObjectName(u"contactName"_s);
    m_headerCount = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, header);
    m_headerCount->setObjectName(u"contactChunks"_s);
    headerTexts->addWidget(m_headerName);
    headerTexts->addWidget(m_headerCount);
    headerRow->addLayout(headerTexts);
    headerRow->addStretch(1);
    // The button exists only when a callback was given; otherwise m_writeAbout stays null, and
    // showDetail checks for that.
    if (m_onWriteAbout) {
        m_writeAbout = ActionButtonStyle::prominent(u"Write About"_s, u"wand.and.stars"_s, header);
        m_writeAbout->setObjectName(u"writeAbout"_s);
        m_writeAbout->setAccessibleDescription(u"Navigate to Explore and generate a song about this person"_s);
        headerRow->addWidget(m_writeAbout, 0, Qt::AlignVCenter);
        connect(m_writeAbout, &QPushButton::clicked, this, [this] {
            if (m_selected)
                writeAbout(m_selected->name);
        });
    }
    detailStack->addWidget(header);
    detailStack->addWidget(divider(detail));

    // Pages: 0 loading, 1 no conversations, 2 the cards, 3 the failure; showPreviews picks by
    // these indexes.
    m_previewPane = new QStackedWidget(detail);
    auto *loading = new QWidget(m_previewPane);
    loading->setObjectName(u"loadingPreviews"_s);
    loading->setAccessibleName(u"Loading conversations"_s);
    auto *loadingStack = new QVBoxLayout(loading);
    loadingStack->addStretch(1);
    loadingStack->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, loading), 0, Qt::AlignHCenter);
    loadingStack->addWidget(
        Labels::make(u"Loading conversations..."_s, TextStyle::Body, TextForeground::Secondary, loading), 0,
        Qt::AlignHCenter);
    loadingStack->addStretch(1);
    m_previewPane->addWidget(loading);

    auto *none = new QWidget(m_previewPane);
    auto *noneStack = new QVBoxLayout(none);
    noneStack->addStretch(1);
    noneStack->addWidget(Labels::make(u"No conversations found"_s, TextStyle::Body, TextForeground::Secondary, none), 0,
                         Qt::AlignHCenter);
    noneStack->addStretch(1);
    m_previewPane->addWidget(none);

    auto *scroll = new QScrollArea(m_previewPane);
    scroll->setObjectName(u"previewScroll"_s);
    // A stop of its own: the keys scroll through the messages it shows.
    scroll->setAccessibleName(u"Messages"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_cards = new QWidget(scroll);
    m_cardStack = new QVBoxLayout(m_cards);
    m_cardStack->setSpacing(12);
    // The trailing stretch keeps the cards at the top; showPreviews keeps it as the last item and
    // puts cards before it.
    m_cardStack->addStretch(1);
    scroll->setWidget(m_cards);
    m_previewPane->addWidget(scroll);

    // A failed request is said as a failure, with a way to ask again; never as an empty result.
    auto *failed = new QWidget(m_previewPane);
    auto *failedStack = new QVBoxLayout(failed);
    failedStack->setContentsMargins(24, 24, 24, 24);
    failedStack->addStretch(1);
    m_previewFailure = new FailureNotice(failed);
    m_previewFailure->setObjectName(u"previewFailure"_s);
    m_previewFailure->setAction(u"Retry"_s, [this] {
        // While a load runs, Retry does nothing, so it never starts a second request for the same
        // contact.
        if (m_selected && !m_isLoading)
            loadPreviews(m_selected->name);
    });
    failedStack->addWidget(m_previewFailure);
    failedStack->addStretch(1);
    m_previewPane->addWidget(failed);
    detailStack->addWidget(m_previewPane, 1);
    m_detail->addWidget(detail);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({250, 650});

    if (backend) {
        // The model follows the backend's contacts. refreshContacts runs on the same signal and on
        // any load-state change for "list_contacts", so a failed load that brings no new list
        // still updates the failure notice and the page.
        m_contacts->follow(backend, &BackendViewModel::contactsChanged, &BackendViewModel::contacts);
        connect(backend, &BackendViewModel::contactsChanged, this, &ConversationBrowserView::refreshContacts);
        connect(backend, &BackendViewModel::loadStateChanged, this, [this](const QString &method) {
            if (method == u"list_contacts"_s)
                refreshContacts();
        });
    }
    if (contactResolver) {
        connect(contactResolver, &ContactResolver::namesChanged, this, [this] {
            // Names are resolved when painting, so a change of resolved names repaints every row
            // and rewrites the header.
            if (m_contacts->rowCount() > 0)
                Q_EMIT m_contacts->dataChanged(m_contacts->index(0), m_contacts->index(m_contacts->rowCount() - 1));
            showDetail();
        });
    }
    connect(m_contactList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_contactList->selectionModel()->selectedRows();
        // A row's key is the contact's name; an empty selection clears the selected contact.
        selectContact(rows.isEmpty() ? std::nullopt : std::optional<QString>(m_contacts->keyAt(rows.first().row())));
    });
    if (incomingPayload)
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) { return takePayload(payload); });

    // Sets the starting pages from whatever the backend holds before any signal arrives.
    refreshContacts();
    showDetail();
}

std::optional<QString> ConversationBrowserView::selectedContact() const
{
    return m_selected ? std::optional<QString>(m_selected->name) : std::nullopt;
}

void ConversationBrowserView::selectContact(const std::optional<QString> &name)
{
    std::optional<VectorContact> contact;
    if (name && m_backend) {
        // The full record is looked up by name in the backend's list. A name not found there, or a
        // missing backend, clears the selection.
        for (const VectorContact &candidate : m_backend->contacts()) {
            if (candidate.name == *name) {
                contact = candidate;
                break;
            }
        }
    }
    setSelected(contact);
}

void ConversationBrowserView::writeAbout(const QString &name) const
{
    if (m_onWriteAbout)
        m_onWriteAbout(name);
}

bool ConversationBrowserView::takePayload(const TabNavigationPayload &payload)
{
    // A payload without a contact filter is left alone (false). With one it counts as taken even
    // when no contact matches; the selection then stays as it was.
    if (!payload.contactFilter)
        return false;
    if (m_backend) {
        if (const std::optional<QString> match =
                ContactFilter::firstMatch(m_backend->contacts(), *payload.contactFilter))
            selectContact(match);
    }
    return true;
}

void ConversationBrowserView::setSelected(const std::optional<VectorContact> &contact)
{
    // The before/after comparison is by name only.
    const std::optional<QString> before = selectedContact();
    m_selected = contact;
    // These run even when the name is unchanged, so a fresh record for the same contact, such as a
    // new chunk count, updates the header without loading the previews again.
    syncListSelection();
    showDetail();
    if (selectedContact() == before)
        return;
    if (!m_selected) {
        ++m_previewRequest; // an answer still on its way is no longer wanted
        m_previews.clear();
        m_previewError.reset();
        m_isLoading = false;
        showPreviews();
        return;
    }
    loadPreviews(m_selected->name);
}

void ConversationBrowserView::syncListSelection()
{
    QItemSelectionModel *selection = m_contactList->selectionModel();
    const QModelIndex row = m_selected ? m_contacts->indexOf(m_selected->name) : QModelIndex();
    const QModelIndexList current = selection->selectedRows();
    // Nothing to do when the selection already holds exactly the wanted row, or holds nothing and
    // no row is wanted.
    if ((row.isValid() && current.size() == 1 && current.first() == row) || (!row.isValid() && current.isEmpty()))
        return;
    // Blocking the selection model's signals keeps this programmatic change from coming back
    // through selectionChanged into selectContact.
    const QSignalBlocker blocker(selection);
    if (row.isValid()) {
        selection->select(row, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index without touching the selection just made.
        selection->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        m_contactList->scrollTo(row);
    } else {
        selection->clearSelection();
    }
    // With the model's signals blocked, the view may not repaint for the new selection, so its
    // viewport is updated here.
    m_contactList->viewport()->update();
}

QCoro::Task<> ConversationBrowserView::loadPreviews(QString name)
{
    // The view can be destroyed while the call is awaited; self is checked before any member is
    // touched afterwards.
    QPointer<ConversationBrowserView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    // Each call, and each clearing in setSelected, raises the counter, so an older call finds its
    // number stale when its answer arrives.
    const quint64 request = ++m_previewRequest;
    m_isLoading = true;
    m_previewError.reset();
    showPreviews();
    QList<ConversationPreview> previews;
    std::optional<QString> failure;
    try {
        // With no backend the result is an empty list, shown as "No conversations found".
        if (backend) {
            auto call = backend->previewConversations(name, previewLimit);
            previews = co_await call;
        }
    } catch (...) {
        // Any exception becomes the failure text, and the previews are emptied so no partial list
        // is shown.
        failure = u"Could not load conversations: "_s + ErrorText::describe(std::current_exception());
        previews.clear();
    }
    // Only the answer for the contact still selected is shown.
    if (!self || request != m_previewRequest)
        co_return;
    m_previews = previews;
    m_previewError = failure;
    m_isLoading = false;
    showPreviews();
}

void ConversationBrowserView::showDetail()
{
    m_detail->setCurrentIndex(m_selected ? 1 : 0);
    if (!m_selected)
        return;
    const QString shown = m_delegate->shownName(m_selected->name);
    m_headerName->setText(shown);
    m_headerCount->setText(QString::number(m_selected->chunkCount) + u" conversation chunks"_s);
    if (m_writeAbout)
        m_writeAbout->setAccessibleName(u"Write a song about "_s + shown);
}

void ConversationBrowserView::showPreviews()
{
    // Deletes every card but keeps the last layout item, the stretch, for the next cards to go in
    // front of.
    while (m_cardStack->count() > 1) {
        QLayoutItem *item = m_cardStack->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Loading comes before the failure and the failure before the empty result, so a failed
    // request never shows as having no conversations.
    if (m_isLoading) {
        m_previewFailure->clearFailure();
        m_previewPane->setCurrentIndex(0);
        return;
    }
    if (m_previewError) {
        m_previewPane->setCurrentIndex(3);
        m_previewFailure->setFailure(m_previewError);
        return;
    }
    m_previewFailure->clearFailure();
    if (m_previews.isEmpty()) {
        m_previewPane->setCurrentIndex(1);
        return;
    }
    int at = 0;
    for (const ConversationPreview &preview : std::as_const(m_previews))
        m_cardStack->insertWidget(at++, new ConversationPreviewCard(preview, m_contactResolver, m_cards));
    m_previewPane->setCurrentIndex(2);
}

void ConversationBrowserView::refreshContacts()
{
    const std::optional<QString> failure =
        m_backend ? m_backend->loadFailure(u"list_contacts"_s) : std::optional<QString>();
    m_contactsFailure->setFailure(failure ? std::optional(u"Could not load your contacts: "_s + *failure)
                                          : std::nullopt);
    const bool answered = m_backend && m_backend->hasLoaded(u"list_contacts"_s);
    // With rows present the list stays, even after a failed reload, and the notice above tells of
    // the failure. Without rows the pane stays blank until an answer, or after a failure; the
    // banner shows only when the backend answered with no contacts.
    if (m_contacts->rowCount() > 0)
        m_contactPane->setCurrentIndex(1);
    else
        m_contactPane->setCurrentIndex(failure || !answered ? 2 : 0);
    // The rows may have changed, so the selected name's row is looked up again; the stored record
    // itself is not refreshed here.
    syncListSelection();
}
