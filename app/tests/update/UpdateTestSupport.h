#pragma once

// Helpers shared by the update tests: a local plain-HTTP server, a network seam that
// sends https requests to it, Ed25519 keys made at run time and the common test set-up.

#include "bridge/AppSettings.h"
#include "shell/update/core/UpdateChecker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;

struct TestRoute
{
    int status = 200;
    QByteArray body;
    bool announceLength = true;
    int delayMs = 0; // answer this much later
};

// Answers GET requests by path from a table; unknown paths get 404.
class TestHttpServer
{
public:
    TestHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void setRoute(const QByteArray &path, TestRoute route) { m_routes.insert(path, std::move(route)); }
    void removeRoute(const QByteArray &path) { m_routes.remove(path); }
    const QList<QByteArray> &requestedPaths() const { return m_requested; }
    void clearRequests() { m_requested.clear(); }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(&m_server);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QByteArray path = requestLine.value(1);
            m_requested.append(path);
            const TestRoute route = m_routes.value(path, TestRoute{404, QByteArray("not found"), true, 0});
            if (route.delayMs > 0)
                QTimer::singleShot(route.delayMs, socket, [socket, route] { answer(socket, route); });
            else
                answer(socket, route);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static void answer(QTcpSocket *socket, const TestRoute &route)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
        if (route.announceLength)
            head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(route.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, TestRoute> m_routes;
    QList<QByteArray> m_requested;
};

// Sends every https request to the local server over plain HTTP, keeping the path.
class LocalNetwork : public QNetworkAccessManager
{
public:
    explicit LocalNetwork(quint16 port) : m_port(port) { }
    QList<QUrl> requested;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        requested.append(request.url());
        QNetworkRequest local(request);
        QUrl url = request.url();
        if (url.scheme() == "https"_L1) {
            url.setScheme(u"http"_s);
            url.setHost(u"127.0.0.1"_s);
            url.setPort(m_port);
            local.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, local, data);
    }

private:
    quint16 m_port;
};

// An Ed25519 key pair made for one test run.
class TestSigningKey
{
public:
    TestSigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) { }
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray rawPublicKey() const
    {
        QByteArray raw(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        return raw;
    }

    QByteArray derPublicKey() const
    {
        unsigned char *der = nullptr;
        const int length = i2d_PUBKEY(m_key, &der);
        QByteArray bytes(reinterpret_cast<const char *>(der), length);
        OPENSSL_free(der);
        return bytes;
    }

    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY *m_key;
};

// Settings in test mode, under the test's own application name.
inline void useTestSettings(const QString &applicationName)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"Zarvella"_s);
    QCoreApplication::setApplicationName(applicationName);
}

// What every update test starts from: empty settings, the running version 1.0.0 and a
// fresh local server with the network that reaches it. Test classes inherit it.
class UpdateTestBed
{
protected:
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<LocalNetwork> network;

    void setUpBed()
    {
        AppSettings::instance()->clear();
        QCoreApplication::setApplicationVersion(u"1.0.0"_s);
        server = std::make_unique<TestHttpServer>();
        network = std::make_unique<LocalNetwork>(server->port());
    }

    void tearDownBed()
    {
        network.reset();
        server.reset();
    }

    // A checker of `feed` that reaches the local server.
    std::unique_ptr<UpdateChecker> makeChecker(const QUrl &feed) const
    {
        auto checker = std::make_unique<UpdateChecker>(feed);
        checker->setNetworkAccessManager(network.get());
        return checker;
    }
};
