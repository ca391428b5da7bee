// The wire documents: reading by their rules, writing, and the error texts screens show.

#include "bridge/JSONCodingError.h"
#include "bridge/JSONDocument.h"
#include "bridge/RPCClientError.h"
#include "bridge/RPCModels.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;

// Registers the row types so QTest columns and QFETCH can hold them.
Q_DECLARE_METATYPE(RPCResponse)
Q_DECLARE_METATYPE(RPCRequest)
Q_DECLARE_METATYPE(LyrantisProgress)
Q_DECLARE_METATYPE(RPCClientError)
Q_DECLARE_METATYPE(JSONCodingError::Kind)

namespace {

// Parses through JSONText, the Qt-side reader; used for the reference read in refusesResponses and
// to read written text back.
QJsonValue document(const QByteArray &text)
{
    return JSONText::parse(text);
}

// Sorts the keys so comparisons with the expected lists do not depend on key order.
QStringList sortedKeys(const QJsonValue &value)
{
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

// Builds an expected JSONValue from text, for payloads too long to spell out by hand.
JSONValue data(const QByteArray &text)
{
    return JSONValue::fromJson(text);
}

// Every table runs on both readers: Qt's, and simdjson's document read in place.
bool simdjsonSource()
{
    // Valid only inside a test function, where QTest has chosen the current global row.
    QFETCH_GLOBAL(bool, simdjson);
    return simdjson;
}

// Reads T from text with the reader the current global row names; both paths end in T::fromJson,
// on the Qt value or on the simdjson root.
template <typename T>
T readAs(const QByteArray &text)
{
    if (!simdjsonSource())
        return T::fromJson(document(text));
    const std::shared_ptr<const JSONDocument> parsed = JSONDocument::parse(text);
    // A null document means simdjson would not parse the text. Throwing runtime_error rather than
    // JSONCodingError keeps refusal tables from counting this as the model refusing.
    if (!parsed)
        throw std::runtime_error("simdjson declined the text");
    return T::fromJson(parsed->root());
}

} // namespace

class TestRPCModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Global data: every test function below runs once per row here, qt and simdjson, and goes
    // through its own rows within each.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("simdjson");
        QTest::newRow("qt") << false;
        QTest::newRow("simdjson") << true;
    }

    void readsResponses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<RPCResponse>("expected");
        const QString id = u"A1B2"_s;
        QTest::newRow("result") << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2","result":{"n":1}})j")
                                << RPCResponse{u"2.0"_s, id, JSONValue::object({{u"n"_s, 1}}), std::nullopt};
        // A null result and an absent one both read as nullopt.
        QTest::newRow("null result is no result") << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2","result":null})j")
                                                  << RPCResponse{u"2.0"_s, id, std::nullopt, std::nullopt};
        QTest::newRow("missing result is no result") << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2"})j")
                                                     << RPCResponse{u"2.0"_s, id, std::nullopt, std::nullopt};
        // The version string is kept as read, and a null id reads as no id.
        QTest::newRow("jsonrpc value not checked")
            << QByteArray(R"j({"jsonrpc":"1.0","id":null,"result":false})j")
            << RPCResponse{u"1.0"_s, std::nullopt, JSONValue(false), std::nullopt};
        // When both members are present, both are kept; the reader does not pick one.
        QTest::newRow("result and error both kept")
            << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2","result":1,"error":{"code":-32000,"message":"m"}})j")
            << RPCResponse{u"2.0"_s, id, JSONValue(1), RPCErrorPayload{-32000, u"m"_s, std::nullopt}};
        // A code written 7.0 has no fraction, so it is accepted and reads as 7.
        QTest::newRow("error with data") << QByteArray(
            R"j({"jsonrpc":"2.0","id":"A1B2","error":{"code":7.0,"message":"m","data":{"detail":"d"}}})j")
                                         << RPCResponse{u"2.0"_s, id, std::nullopt,
                                                        RPCErrorPayload{7, u"m"_s, data(R"j({"detail":"d"})j")}};
        // Unknown keys such as x are ignored, and a null error reads as none.
        QTest::newRow("null error and null data")
            << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2","error":null,"x":[1]})j")
            << RPCResponse{u"2.0"_s, id, std::nullopt, std::nullopt};
        QTest::newRow("error data null is absent")
            << QByteArray(R"j({"jsonrpc":"2.0","id":"A1B2","error":{"code":1,"message":"m","data":null}})j")
            << RPCResponse{u"2.0"_s, id, std::nullopt, RPCErrorPayload{1, u"m"_s, std::nullopt}};
        // A notification has no id, so it reads as a response with every optional member empty.
        QTest::newRow("notification reads without id")
            << QByteArray(R"j({"jsonrpc":"2.0","method":"progress","params":{}})j")
            << RPCResponse{u"2.0"_s, std::nullopt, std::nullopt, std::nullopt};
        // The qint64 minimum still reads exactly; the positive value one above qint64 max is
        // refused in the table below.
        QTest::newRow("largest code")
            << QByteArray(R"j({"jsonrpc":"2.0","error":{"code":-9223372036854775808,"message":""}})j")
            << RPCResponse{u"2.0"_s, std::nullopt, std::nullopt,
                           RPCErrorPayload{std::numeric_limits<qint64>::min(), QString(), std::nullopt}};
    }

    void readsResponses()
    {
        QFETCH(QByteArray, text);
        QFETCH(RPCResponse, expected);
        // readAs takes its reader from the global row, while the round trip below always uses the
        // Qt path.
        const RPCResponse response = readAs<RPCResponse>(text);
        QVERIFY(response == expected);
        // Writing and reading again gives the same record.
        QVERIFY(RPCResponse::fromJson(response.toJson()) == expected);
    }

    // Each row names the JSONCodingError kind the read must throw: a missing key, a null value, a
    // wrong JSON type, or a number that cannot be an exact integer code.
    void refusesResponses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JSONCodingError::Kind>("kind");
        using K = JSONCodingError::Kind;
        QTest::newRow("no jsonrpc") << QByteArray(R"j({"id":"x","result":1})j") << K::KeyNotFound;
        // A null jsonrpc is ValueNotFound, which keeps it apart from the missing key above
        // (KeyNotFound).
        QTest::newRow("jsonrpc null") << QByteArray(R"j({"jsonrpc":null,"id":"x"})j") << K::ValueNotFound;
        QTest::newRow("jsonrpc number") << QByteArray(R"j({"jsonrpc":2,"id":"x"})j") << K::TypeMismatch;
        // When id is present it must be a string; a number is a type mismatch and is not
        // converted.
        QTest::newRow("id a number") << QByteArray(R"j({"jsonrpc":"2.0","id":1,"result":1})j") << K::TypeMismatch;
        // An array at the top level is a type mismatch, even though it contains the string
        // jsonrpc.
        QTest::newRow("not an object") << QByteArray(R"j(["jsonrpc"])j") << K::TypeMismatch;
        QTest::newRow("error not an object") << QByteArray(R"j({"jsonrpc":"2.0","error":"bad"})j") << K::TypeMismatch;
        // message is required inside an error object, while data is optional.
        QTest::newRow("error without message")
            << QByteArray(R"j({"jsonrpc":"2.0","error":{"code":1}})j") << K::KeyNotFound;
        // The JSON type is right but the value is not a whole number, so this is DataCorrupted
        // rather than TypeMismatch.
        QTest::newRow("code with a fraction")
            << QByteArray(R"j({"jsonrpc":"2.0","error":{"code":1.5,"message":"m"}})j") << K::DataCorrupted;
        QTest::newRow("code beyond 64 bits")
            << QByteArray(R"j({"jsonrpc":"2.0","error":{"code":9223372036854775808,"message":"m"}})j")
            << K::DataCorrupted;
        // A numeric string is not converted to a code.
        QTest::newRow("code a string") << QByteArray(R"j({"jsonrpc":"2.0","error":{"code":"1","message":"m"}})j")
                                       << K::TypeMismatch;
    }

    // Reads each bad text twice: first with the Qt reader to capture the reference message, then
    // through readAs for the current global row.
    void refusesResponses()
    {
        QFETCH(QByteArray, text);
        QFETCH(JSONCodingError::Kind, kind);
        QString qtMessage;
        try {
            // If this read does not throw, qtMessage stays empty, and the second read then either
            // hits QFAIL or fails the message comparison.
            RPCResponse::fromJson(document(text));
        } catch (const JSONCodingError &error) {
            qtMessage = error.message();
        }
        try {
            readAs<RPCResponse>(text);
            // Reached only if readAs returned; a runtime_error from simdjson escapes the catch and
            // fails the test as well.
            QFAIL("read should have failed");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), kind);
            // Besides its short message, each error must carry a non-empty description.
            QVERIFY(!error.description().isEmpty());
            QCOMPARE(error.message(), qtMessage); // the same text from either reader
        }
    }

    // Each row gives a request, the keys its written object must have, and the exact params text
    // expected, or empty when params must not appear.
    void writesRequests_data()
    {
        QTest::addColumn<RPCRequest>("request");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("paramsText");
        const QStringList bare{u"id"_s, u"jsonrpc"_s, u"method"_s};
        const QStringList full{u"id"_s, u"jsonrpc"_s, u"method"_s, u"params"_s};
        // Absent params are left out of the object entirely.
        QTest::newRow("without params") << RPCRequest{u"2.0"_s, u"ID"_s, u"status"_s, std::nullopt} << bare
                                        << QByteArray();
        // A params holding JSON null is still written, as params:null, unlike an absent one.
        QTest::newRow("null params written")
            << RPCRequest{u"2.0"_s, u"ID"_s, u"m"_s, JSONValue()} << full << QByteArray("null");
        // An integral number is written as 50 with no fraction, while 0.5 in the next row keeps
        // its fraction.
        QTest::newRow("fifty") << RPCRequest{u"2.0"_s, u"ID"_s, u"m"_s, JSONValue::object({{u"n"_s, 50}})} << full
                               << QByteArray(R"j({"n":50})j");
        QTest::newRow("one half") << RPCRequest{u"2.0"_s, u"ID"_s, u"m"_s, JSONValue::object({{u"n"_s, 0.5}})} << full
                                  << QByteArray(R"j({"n":0.5})j");
    }

    void writesRequests()
    {
        QFETCH(RPCRequest, request);
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, paramsText);
        const QByteArray text = JSONText::write(request.toJson());
        // Requests must be written compact, with no newline inside the text.
        QVERIFY(!text.contains('\n'));
        QCOMPARE(sortedKeys(document(text)), keys);
        // Checked as a substring so that key order in the written object does not matter; on
        // failure the whole text is printed.
        if (!paramsText.isEmpty())
            QVERIFY2(text.contains(QByteArray("\"params\":" + paramsText)), text.constData());
        // Reading back gives the request again, except that a null params reads as absent; for
        // that row the expected value has params set to nullopt.
        QVERIFY(RPCRequest::fromJson(document(text))
                == (request.params && request.params->isNull()
                        ? RPCRequest{request.jsonrpc, request.id, request.method, std::nullopt}
                        : request));
    }

    // NaN has no JSON form, so writing must throw InvalidValue instead of emitting text.
    void requestWithNonFiniteParamsCannotBeWritten()
    {
        const RPCRequest request{u"2.0"_s, u"ID"_s, u"m"_s, JSONValue::object({{u"t"_s, std::nan("")}})};
        try {
            JSONText::write(request.toJson());
            QFAIL("write should have failed");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::InvalidValue);
        }
    }

    // readable false means the read must throw JSONCodingError, and params is then unused.
    void readsProgress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<std::optional<LyrantisProgress>>("params");
        QTest::newRow("full") << QByteArray(
            R"j({"jsonrpc":"2.0","method":"progress","params":{"id":"j","stage":"s","percent":50,"message":"m"}})j")
                              << true << std::optional(LyrantisProgress{u"j"_s, u"s"_s, 50, u"m"_s});
        // percent may be fractional (12.5), and extra keys such as x are ignored.
        QTest::newRow("without id") << QByteArray(
            R"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"s","percent":12.5,"message":"m","x":1}})j")
                                    << true << std::optional(LyrantisProgress{std::nullopt, u"s"_s, 12.5, u"m"_s});
        // Absent and null params both read as no params, as the next row shows too.
        QTest::newRow("params absent") << QByteArray(R"j({"jsonrpc":"2.0","method":"progress"})j") << true
                                       << std::optional<LyrantisProgress>();
        QTest::newRow("params null") << QByteArray(R"j({"jsonrpc":"2.0","method":"progress","params":null})j") << true
                                     << std::optional<LyrantisProgress>();
        // message is required inside params.
        QTest::newRow("no message") << QByteArray(
            R"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"s","percent":1}})j")
                                    << false << std::optional<LyrantisProgress>();
        QTest::newRow("percent a string") << QByteArray(
            R"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"s","percent":"1","message":"m"}})j")
                                          << false << std::optional<LyrantisProgress>();
        // As in responses, an id inside params must be a string.
        QTest::newRow("id a number") << QByteArray(
            R"j({"jsonrpc":"2.0","method":"progress","params":{"id":3,"stage":"s","percent":1,"message":"m"}})j")
                                     << false << std::optional<LyrantisProgress>();
        // method is required; without it the notification is refused.
        QTest::newRow("no method") << QByteArray(
            R"j({"jsonrpc":"2.0","params":{"stage":"s","percent":1,"message":"m"}})j")
                                   << false << std::optional<LyrantisProgress>();
    }

    void readsProgress()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QFETCH(std::optional<LyrantisProgress>, params);
        // A throw on a readable row fails at QVERIFY(!readable) in the catch, and no throw on an
        // unreadable row fails at QVERIFY(readable).
        try {
            const ProgressNotification notification = readAs<ProgressNotification>(text);
            QVERIFY(readable);
            QCOMPARE(notification.method, u"progress"_s);
            QVERIFY(notification.params == params);
            // A round trip through toJson must give an equal notification.
            QVERIFY(ProgressNotification::fromJson(notification.toJson()) == notification);
        } catch (const JSONCodingError &) {
            QVERIFY(!readable);
        }
    }

    // Each row gives an error, its user-facing text and its log text; an empty logText skips the
    // log comparison only.
    void errorDescriptions_data()
    {
        QTest::addColumn<RPCClientError>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logText");
        // Builds a serverError from the three parts of a payload.
        const auto server = [](qint64 code, QString message, std::optional<JSONValue> payloadData) {
            return RPCClientError::serverError(RPCErrorPayload{code, std::move(message), std::move(payloadData)});
        };
        QTest::newRow("negative code, no data")
            << server(-32000, u"Boom"_s, std::nullopt) << u"Server error (-32000): Boom"_s
            << u"serverError(code: -32000, message: \"Boom\")"_s;
        // From object data, only the detail and fix strings reach the user text, in that order and
        // each on its own line. The log text shows the whole data compact, including other.
        QTest::newRow("detail and fix")
            << server(5, u"Bad key"_s, data(R"j({"detail":"401 from provider","fix":"Check the key","other":1})j"))
            << u"Server error (5): Bad key\nDetail: 401 from provider\nSuggested fix: Check the key"_s
            << u"serverError(code: 5, message: \"Bad key\", data: {\"detail\":\"401 from provider\",\"fix\":\"Check the key\",\"other\":1})"_s;
        // An empty detail string is left out, while a non-empty fix still shows.
        QTest::newRow("empty detail, fix") << server(1, u"m"_s, data(R"j({"detail":"","fix":"f"})j"))
                                           << u"Server error (1): m\nSuggested fix: f"_s << QString();
        QTest::newRow("detail only") << server(1, u"m"_s, data(R"j({"detail":"d"})j"))
                                     << u"Server error (1): m\nDetail: d"_s << QString();
        // A non-string detail and an empty fix both add nothing.
        QTest::newRow("detail not a string, empty fix")
            << server(1, u"m"_s, data(R"j({"detail":7,"fix":""})j")) << u"Server error (1): m"_s << QString();
        // Data that is not an object adds nothing to the user text, even when it contains a
        // detail, as the array row shows too.
        QTest::newRow("data a string") << server(1, u"m"_s, JSONValue(u"detail"_s)) << u"Server error (1): m"_s
                                       << QString();
        QTest::newRow("data an array") << server(1, u"m"_s, data(R"j([{"detail":"d"}])j")) << u"Server error (1): m"_s
                                       << QString();
        // An empty object adds nothing, and code 0 prints as (0).
        QTest::newRow("data an empty object")
            << server(0, u"m"_s, JSONValue::object()) << u"Server error (0): m"_s << QString();
        QTest::newRow("pipe write failure")
            << RPCClientError::pipeWriteFailure(u"Broken pipe"_s) << u"Failed to write to backend pipe: Broken pipe"_s
            << u"pipeWriteFailure(\"Broken pipe\")"_s;
        QTest::newRow("not running") << RPCClientError::processNotRunning() << u"Python backend is not running."_s
                                     << u"processNotRunning"_s;
        // The restart variant only extends the user text; its log text is still processNotRunning.
        QTest::newRow("not running after a restart")
            << RPCClientError::processNotRunningAfterRestart()
            << u"Python backend is not running. The backend was restarted; try again."_s << u"processNotRunning"_s;
        QTest::newRow("timeout") << RPCClientError::timeout() << u"Backend request timed out."_s << u"timeout"_s;
        QTest::newRow("invalid response")
            << RPCClientError::invalidResponse() << u"Invalid response from backend."_s << u"invalidResponse"_s;
    }

    void errorDescriptions()
    {
        QFETCH(RPCClientError, error);
        QFETCH(QString, text);
        QFETCH(QString, logText);
        QCOMPARE(error.localizedDescription(), text);
        // Rows with no logText still check what() against description() below.
        if (!logText.isEmpty())
            QCOMPARE(error.description(), logText);
        // what() must carry the same text as description(), as UTF-8 bytes.
        QCOMPARE(QString::fromUtf8(error.what()), error.description());
    }
};

QTEST_GUILESS_MAIN(TestRPCModels)
#include "tst_rpcmodels.moc"
