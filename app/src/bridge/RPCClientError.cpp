#include "RPCClientError.h"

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
        QString text = QStringLiteral("Server error (") + QString::number(m_payload->code)
                       + QStringLiteral("): ") + m_payload->message;
        if (m_payload->data && m_payload->data->isObject() && m_payload->data->size() > 0) {
            const JSONValue &data = *m_payload->data;
            const QString detail = data.member(QStringLiteral("detail")).value_or(JSONValue()).stringValue().value_or(QString());
            if (!detail.isEmpty())
                text += QStringLiteral("\nDetail: ") + detail;
            const QString fix = data.member(QStringLiteral("fix")).value_or(JSONValue()).stringValue().value_or(QString());
            if (!fix.isEmpty())
                text += QStringLiteral("\nSuggested fix: ") + fix;
        }
        return text;
    }
    case Case::pipeWriteFailure:
        return QStringLiteral("Failed to write to backend pipe: ") + m_writeError;
    case Case::processNotRunning:
        return QStringLiteral("Python backend is not running.");
    case Case::timeout:
        return QStringLiteral("Backend request timed out.");
    case Case::invalidResponse:
        return QStringLiteral("Invalid response from backend.");
    }
    return QString();
}

namespace {
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + escaped + u'"';
}
} // namespace

QString RPCClientError::description() const
{
    switch (m_case) {
    case Case::serverError: {
        QString text = QStringLiteral("serverError(code: ") + QString::number(m_payload->code)
                       + QStringLiteral(", message: ") + quoted(m_payload->message);
        if (m_payload->data && m_payload->data->isWritable())
            text += QStringLiteral(", data: ") + QString::fromUtf8(m_payload->data->toJson());
        return text + u')';
    }
    case Case::pipeWriteFailure:
        return QStringLiteral("pipeWriteFailure(") + quoted(m_writeError) + u')';
    case Case::processNotRunning:
        return QStringLiteral("processNotRunning");
    case Case::timeout:
        return QStringLiteral("timeout");
    case Case::invalidResponse:
        return QStringLiteral("invalidResponse");
    }
    return QString();
}
