/*
 * Maps message handles to address-book names kept in m_cache. requestAccess asks the store for
 * access on a pool thread; on a grant, loadContacts loads the stored map, announces authorization,
 * reads the address book on a pool thread, turns it into entries with buildMap, merges them in and
 * writes the map back. After each await, members are reached only through a QPointer, and the
 * store is shared with the pool work so it stays alive while that work runs.
 */
#include "ContactResolver.h"

#include "VCardContactStore.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Code points with a numeric value that are not in a number category (ideographs).
constexpr char32_t numericIdeographs[] = {
    0x3405,  0x3483,  0x382A,  0x3B4D,  0x4E00,  0x4E03,  0x4E07,  0x4E09,  0x4E5D,  0x4E8C,  0x4E94,  0x4E96,
    0x4EBF,  0x4EC0,  0x4EDF,  0x4EE8,  0x4F0D,  0x4F70,  0x5104,  0x5146,  0x5169,  0x516B,  0x516D,  0x5341,
    0x5343,  0x5344,  0x5345,  0x534C,  0x53C1,  0x53C2,  0x53C3,  0x53C4,  0x56DB,  0x58F1,  0x58F9,  0x5E7A,
    0x5EFE,  0x5EFF,  0x5F0C,  0x5F0D,  0x5F0E,  0x5F10,  0x62FE,  0x634C,  0x67D2,  0x6F06,  0x7396,  0x767E,
    0x8086,  0x842C,  0x8CAE,  0x8CB3,  0x8D30,  0x9621,  0x9646,  0x964C,  0x9678,  0x96F6,  0xF96B,  0xF973,
    0xF978,  0xF9B2,  0xF9D1,  0xF9D3,  0xF9FD,  0x20001, 0x20064, 0x200E2, 0x20121, 0x2092A, 0x20983, 0x2098C,
    0x2099C, 0x20AEA, 0x20AFD, 0x20B19, 0x22390, 0x22998, 0x23B1B, 0x2626D, 0x2F890};

// std::binary_search needs numericIdeographs in ascending order; an entry placed out of order
// would be missed.
bool isNumericScalar(char32_t scalar)
{
    if (QChar::isNumber(scalar))
        return true;
    return std::binary_search(std::begin(numericIdeographs), std::end(numericIdeographs), scalar);
}

// The text's user-perceived characters (grapheme clusters).
QStringList characters(const QString &text)
{
    // Each boundary closes one cluster running from the previous boundary, so an empty text gives
    // an empty list.
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

template <typename T>
QFuture<T> runInPool(std::function<T()> work)
{
    // The promise is shared by the returned future and the pool task; an exception from work is
    // stored in it and rethrown where the future is awaited.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace

ContactResolver::ContactResolver(QObject *parent) : ContactResolver(std::make_unique<VCardContactStore>(), parent)
{ }

ContactResolver::ContactResolver(std::unique_ptr<ContactStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{ }

ContactResolver::~ContactResolver() = default;

// Examples: "(555) 123-4567" has ten digits and gives "+15551234567"; "1 555 123 4567" has eleven
// starting with 1 and gives the same; "+44 20 7946 0000" gives "+442079460000"; "123" stays "123".
// Counts are in clusters, not UTF-16 units.
QString ContactResolver::normalize(const QString &phone)
{
    const QStringList all = characters(phone);
    QString digits;
    qsizetype count = 0;
    for (const QString &character : all) {
        // A cluster is judged by its first scalar, joined from a surrogate pair when needed; marks
        // combined onto a digit stay with it.
        if (isNumericScalar(character.at(0).isHighSurrogate() && character.size() > 1
                                ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                : char32_t(character.at(0).unicode()))) {
            digits += character;
            ++count;
        }
    }
    // A number written with its own country code keeps it.
    if (!all.isEmpty() && all.constFirst() == u"+")
        return u"+"_s + digits;
    const bool startsWithOne = count > 0 && characters(digits).constFirst() == u"1";
    if (count == 11 && startsWithOne)
        return u"+"_s + digits;
    if (count == 10)
        return u"+1"_s + digits;
    return digits;
}

// A contact with neither given nor family name adds nothing. Each number is stored both normalized
// and as written, since resolve matches keys exactly; a later contact with the same handle
// replaces the earlier name.
QHash<QString, QString> ContactResolver::buildMap(const QList<ContactRecord> &contacts)
{
    QHash<QString, QString> map;
    for (const ContactRecord &contact : contacts) {
        QStringList parts;
        if (!contact.givenName.isEmpty())
            parts.append(contact.givenName);
        if (!contact.familyName.isEmpty())
            parts.append(contact.familyName);
        const QString name = parts.join(u' ');
        if (name.isEmpty())
            continue;
        for (const QString &number : contact.phoneNumbers) {
            const QString normalized = normalize(number);
            if (!normalized.isEmpty())
                map.insert(normalized, name);
            map.insert(number, name);
        }
        for (const QString &address : contact.emailAddresses)
            map.insert(address, name);
    }
    return map;
}

QString ContactResolver::resolve(const QString &handle) const
{
    return m_cache.value(handle, handle);
}

void ContactResolver::setIsAuthorized(bool authorized)
{
    m_isAuthorized = authorized;
    Q_EMIT isAuthorizedChanged(); // also when unchanged
}

void ContactResolver::startRequestAccess()
{
    // The task is not awaited; doRequestAccess swallows every exception so none escapes from it.
    doRequestAccess();
}

QCoro::Task<> ContactResolver::doRequestAccess()
{
    try {
        auto request = requestAccess();
        co_await request;
    } catch (...) {
        // requestAccess reports through isAuthorized only
    }
}

QCoro::Task<> ContactResolver::requestAccess()
{
    // The store is copied into a shared pointer the pool lambda keeps, and self turns null if the
    // resolver is destroyed during the wait.
    QPointer<ContactResolver> self(this);
    std::shared_ptr<ContactStore> store = m_store;
    ContactStore::Access access = ContactStore::Access::error;
    try {
        auto answer = runInPool<ContactStore::Access>([store] { return store->requestAccess(); });
        access = co_await answer;
    } catch (...) {
        access = ContactStore::Access::error;
    }
    if (!self)
        co_return;
    if (access != ContactStore::Access::granted) {
        self->setIsAuthorized(false);
        co_return;
    }
    // The stored names are in place before observers hear of the grant; the address
    // book itself is read in the background and merged when it arrives.
    auto load = self->loadContacts();
    co_await load;
}

AppSettings *ContactResolver::settings() const
{
    // A settings object that was set and later destroyed is nulled by the QPointer, so the
    // application's instance is used again.
    return m_settings ? m_settings.data() : AppSettings::instance();
}

void ContactResolver::setSettings(AppSettings *settings)
{
    m_settings = settings;
}

void ContactResolver::readStoredCache()
{
    // A stored map with anything but texts in it is ignored as a whole.
    m_cache = settings()->contactResolverCache();
}

void ContactResolver::writeStoredCache() const
{
    settings()->setContactResolverCache(m_cache);
}

// m_loaded is set before the first await, so a request arriving while the read runs only
// re-announces authorization and starts no second read. The stored map is loaded before
// authorization is announced, so listeners already see names.
QCoro::Task<> ContactResolver::loadContacts()
{
    if (m_loaded) {
        setIsAuthorized(true);
        co_return;
    }
    m_loaded = true;
    readStoredCache();
    m_reading = true;
    setIsAuthorized(true);
    if (!m_cache.isEmpty())
        Q_EMIT namesChanged();

    QPointer<ContactResolver> self(this);
    std::shared_ptr<ContactStore> store = m_store;
    QHash<QString, QString> fresh;
    try {
        auto read = runInPool<QHash<QString, QString>>([store] {
            bool failed = false; // what was read before a failure still counts
            return buildMap(store->enumerateContacts(&failed));
        });
        fresh = co_await read;
    } catch (...) {
        fresh.clear();
    }
    if (!self)
        co_return;
    bool changed = false;
    // Fresh entries are added or overwrite stored ones; handles absent from the fresh read stay.
    // E.g. stored {a: Ann} and fresh {a: Anna, b: Bob} changes both and emits namesChanged; fresh
    // {a: Ann} changes nothing.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        auto existing = self->m_cache.find(it.key());
        if (existing == self->m_cache.end() || existing.value() != it.value()) {
            self->m_cache.insert(it.key(), it.value());
            changed = true;
        }
    }
    // The map is stored and loadFinished emitted even when the read failed or changed nothing.
    self->writeStoredCache();
    self->m_reading = false;
    if (changed)
        Q_EMIT self->namesChanged();
    Q_EMIT self->loadFinished();
}
