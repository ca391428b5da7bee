#pragma once

#include "AppSettings.h"
#include "ContactStore.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

// Turns message handles (phone numbers, e-mail addresses) into address-book names. One
// object for the whole process, on the GUI thread. The address book is read at most once,
// after access is granted, off the GUI thread; the handle-to-name map is kept in the
// settings under "ContactResolverCache" between launches.
class ContactResolver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)

public:
    static QString cacheKey() { return AppSettings::contactResolverCacheKey().name; }

    // Reads the user's vCard folder.
    explicit ContactResolver(QObject *parent = nullptr);
    ContactResolver(std::unique_ptr<ContactStore> store, QObject *parent = nullptr);
    ~ContactResolver() override;

    bool isAuthorized() const { return m_isAuthorized; }

    // Where the map is kept; the application's settings unless set.
    AppSettings *settings() const;
    void setSettings(AppSettings *settings);

    // Asks for access and, when granted, reads the address book (once per resolver).
    // Never throws. The answer is announced even when it does not change.
    QCoro::Task<> requestAccess();
    // Starts requestAccess() without waiting for it.
    void startRequestAccess();

    // The name for a handle that equals a stored key exactly, else the handle itself.
    QString resolve(const QString &handle) const;

    // Digits of a phone number in E.164-like form: a number written with a leading "+" is
    // "+" and its digits (its own country code); otherwise eleven digits starting with 1
    // get "+", ten digits get "+1", and anything else is the digits alone.
    static QString normalize(const QString &phone);
    // The handle-to-name map of some contacts, as the address-book read builds it.
    static QHash<QString, QString> buildMap(const QList<ContactRecord> &contacts);

    const QHash<QString, QString> &cache() const { return m_cache; }
    bool isLoaded() const { return m_loaded; }
    // True while the address-book read started by an access request runs.
    bool isReading() const { return m_reading; }

Q_SIGNALS:
    void isAuthorizedChanged();
    // The map has new or changed names.
    void namesChanged();
    // The address-book read has finished (names merged and stored).
    void loadFinished();

private:
    QCoro::Task<> doRequestAccess();
    QCoro::Task<> loadContacts();
    void setIsAuthorized(bool authorized);
    void readStoredCache();
    void writeStoredCache() const;

    std::shared_ptr<ContactStore> m_store;
    QPointer<AppSettings> m_settings;
    bool m_isAuthorized = false;
    QHash<QString, QString> m_cache;
    bool m_loaded = false;
    bool m_reading = false;
};
