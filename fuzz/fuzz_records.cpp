// Arbitrary JSON text into every record reader: the backend's records, the JSON-RPC documents,
// the chat sessions file and the update feed. A value that reads must write, and what it
// writes must read back as the same record.

#include "bridge/JSONCodingError.h"
#include "bridge/JSONValue.h"
#include "bridge/RPCModels.h"
#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/ArticleInfo.h"
#include "bridge/records/AudioAnalysisResult.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/ConfigResponse.h"
#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/ConversationPreview.h"
#include "bridge/records/EcosystemMetadata.h"
#include "bridge/records/EmotionSummary.h"
#include "bridge/records/FeedInfo.h"
#include "bridge/records/ForceGraphData.h"
#include "bridge/records/GraphStats.h"
#include "bridge/records/IngestResult.h"
#include "bridge/records/PersonSummary.h"
#include "bridge/records/RecordCoding.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/ThemeSummary.h"
#include "bridge/records/VectorContact.h"
#include "chat/core/ChatConversation.h"
#include "chat/core/ChatMessage.h"
#include "shell/update/core/VersionInfo.h"

#include <QByteArrayView>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

// Prints which record failed and why, then aborts, so the fuzzer records the input as a crash.
[[noreturn]] void fail(const char *record, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", record, what);
    std::abort();
}

// The two overloads pick a writer by the type toJson returns, so readBack works whether a record
// writes a QJsonValue or a JSONValue.
QByteArray written(const QJsonValue &value)
{
    return JSONText::write(value);
}

QByteArray written(const JSONValue &value)
{
    return value.toJson();
}

// Writes a record that was just read, reads the text back as the same type, and compares the two
// when the type has ==. A JSONCodingError on either side aborts, because a record that read once
// must always write and read again.
template <typename R>
void readBack(const R &record)
{
    QByteArray text;
    try {
        text = written(record.toJson());
    } catch (const JSONCodingError &) {
        fail(typeid(R).name(), "a record that was read cannot be written");
    }
    try {
        R again;
        // Types whose fromJson takes a QJsonValue get the text parsed by JSONText first; any other
        // type reads straight from the bytes.
        if constexpr (requires { R::fromJson(QJsonValue()); })
            again = R::fromJson(JSONText::parse(text));
        else
            again = R::fromJson(QByteArrayView(text));
        // Types without operator== are only checked for reading back without an error.
        if constexpr (std::equality_comparable<R>) {
            if (!(again == record))
                fail(typeid(R).name(), "reads back as another record");
        }
    } catch (const JSONCodingError &) {
        fail(typeid(R).name(), "what it writes does not read");
    }
}

// Tries one record type on the parsed value. Most types reject most values, so a JSONCodingError
// here is expected and ignored; only types that have toJson get the round trip.
template <typename R>
void readOne(const QJsonValue &value)
{
    try {
        const R record = R::fromJson(value);
        if constexpr (requires { record.toJson(); })
            readBack(record);
    } catch (const JSONCodingError &) { }
    // An array is also decoded as a list of R through RecordCoding; the list is thrown away, since
    // only a crash or hang matters here.
    if (value.isArray()) {
        try {
            RecordCoding::decode<QList<R>>(value);
        } catch (const JSONCodingError &) { }
    }
}

// The comma fold calls readOne for each type in turn, left to right.
template <typename... Rs>
void readEach(const QJsonValue &value)
{
    (readOne<Rs>(value), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonValue value;
    try {
        // Text that JSONText rejects ends the input here, so the text readers below only ever see
        // text that already parsed.
        value = JSONText::parse(text);
    } catch (const JSONCodingError &) {
        return 0;
    }
    readEach<AnalyzeResult, ArticleInfo, EnergyPoint, AudioAnalysisResult, BackendStatus, ConfigResponse,
             ContentSourceInfo, ConversationPreview, LightingCue, EnergyMapEntry, DSPSuggestions, EcosystemMetadata,
             EmotionSummary, FeedInfo, ForceGraphNode, ForceGraphLink, ForceGraphData, GraphStats, IngestResult,
             PersonSummary, SongSection, SongMeta, ArticleSourceRef, SongSourceInfo, MusicTheory, Song,
             SourceAttribution, SongSummary, SourceStatusInfo, StrategyInfo, ThemeSummary, VectorContact,
             RPCErrorPayload, RPCRequest, RPCResponse, LyrantisProgress, ProgressNotification, ChatMessage,
             ChatConversation>(value);

    // The update feed is read from its text and as a JSON value.
    try {
        // VersionInfo reads from raw text, so it gets the round trip through its own reader and
        // writer.
        const VersionInfo info = VersionInfo::fromJson(text);
        readBack(info);
    } catch (const JSONCodingError &) { }
    try {
        // The same value, converted from its Qt form, must also read or fail cleanly; the result
        // is discarded.
        VersionInfo::fromJson(JSONValue::fromQt(value));
    } catch (const JSONCodingError &) { }
    // JSONValue's own reader and writer agree with the one the records use.
    try {
        const JSONValue parsed = JSONValue::fromJson(text);
        // A mismatch fails only when isWritable reports true; values it reports as not writable
        // may come back different.
        if (JSONValue::fromJson(parsed.toJson()) != parsed && parsed.isWritable())
            fail("JSONValue", "reads back as another value");
    } catch (const JSONCodingError &) { }
    return 0;
}
