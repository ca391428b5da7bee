/*
 * Builds each error case through a named constructor that fills only the fields that case uses,
 * then renders it two ways: localizedDescription() gives the screen text, description() a log form
 * with strings quoted and data serialized. Only serverError() sets the payload, only
 * pipeWriteFailure() the write text, and only processNotRunningAfterRestart() the restart flag.
 */
#include "RPCClientError.h"

using namespace Qt::StringLiterals;

RPCClientError RPCClientError::serverError(RPCErrorPayload payload)
{
    RPCClientError error(Case::serverError);
    error.m_payload = std::move(payload);
    return error;
}

RPCClientError RPCClientError::pipeWriteFailure(QString writeErrorDescription)
{
    RPCClientError error(Case::pipeWriteFailure);
    error.m_writeError = std::move(writeErrorDescription);
    return error;
}

RPCClientError RPCClientError::processNotRunning()
{
    return RPCClientError(Case::processNotRunning);
}

RPCClientError RPCClientError::processNotRunningAfterRestart()
{
    // errorCase() still reports processNotRunning, so the restart flag changes only the screen
    // text.
    RPCClientError error(Case::processNotRunning);
    error.m_backendRestarted = true;
    return error;
}

RPCClientError RPCClientError::timeout()
{
    return RPCClientError(Case::timeout);
}

RPCClientError RPCClientError::invalidResponse()
{
    return RPCClientError(Case::invalidResponse);
}

QString RPCClientError::localizedDescription() const
{
    switch (m_case) {
    case Case::serverError: {
        // m_payload is dereferenced unchecked because only serverError() makes this case, and it
        // always sets the payload.
        QString text = u"Server error ("_s + QString::number(m_payload->code) + u"): "_s + m_payload->message;
        // Extra lines come only from a non-empty object; data that is an array, a scalar or {}
        // adds nothing.
        if (m_payload->data && m_payload->data->isObject() && m_payload->data->size() > 0) {
            const JSONValue &data = *m_payload->data;
            // A missing key, a non-string member or an empty string all give an empty detail,
            // which is skipped; e.g. code -32000, message "failed", data {"detail":"disk full"}
            // gives "Server error (-32000): failed\nDetail: disk full".
            const QString detail = data.member(u"detail"_s).value_or(JSONValue()).stringValue().value_or(QString());
            if (!detail.isEmpty())
                text += u"\nDetail: "_s + detail;
            const QString fix = data.member(u"fix"_s).value_or(JSONValue()).stringValue().value_or(QString());
            if (!fix.isEmpty())
                text += u"\nSuggested fix: "_s + fix;
        }
        return text;
    }
    case Case::pipeWriteFailure:
        return u"Failed to write to backend pipe: "_s + m_writeError;
    case Case::processNotRunning:
        if (m_backendRestarted)
            return u"Python backend is not running. The backend was restarted; try again."_s;
        return u"Python backend is not running."_s;
    case Case::timeout:
        return u"Backend request timed out."_s;
    case Case::invalidResponse:
        return u"Invalid response from backend."_s;
    }
    // Reached only for a value outside the enum.
    return QString();
}

namespace {
QString quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes are escaped first so the ones added for quotes and newlines are not doubled
    // again: a"b becomes "a\"b".
    escaped.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'\n', u"\\n"_s);
    return u'"' + escaped + u'"';
}
} // namespace

QString RPCClientError::description() const
{
    switch (m_case) {
    case Case::serverError: {
        QString text =
            u"serverError(code: "_s + QString::number(m_payload->code) + u", message: "_s + quoted(m_payload->message);
        // toJson() throws on a non-finite number, so data holding one is left out of the log line
        // instead.
        if (m_payload->data && m_payload->data->isWritable())
            text += u", data: "_s + QString::fromUtf8(m_payload->data->toJson());
        return text + u')';
    }
    case Case::pipeWriteFailure:
        return u"pipeWriteFailure("_s + quoted(m_writeError) + u')';
    case Case::processNotRunning:
        return u"processNotRunning"_s;
    case Case::timeout:
        return u"timeout"_s;
    case Case::invalidResponse:
        return u"invalidResponse"_s;
    }
    return QString();
}
