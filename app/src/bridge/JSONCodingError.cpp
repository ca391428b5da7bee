#include "JSONCodingError.h"

QString JSONCodingError::localizedDescription() const
{
    if (m_kind == Kind::InvalidValue)
        return QStringLiteral("The data couldn’t be written because it isn’t in the correct format.");
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

QString JSONCodingError::description() const
{
    static const char *const names[] = {"dataCorrupted", "keyNotFound", "typeMismatch",
                                        "valueNotFound", "invalidValue"};
    return QLatin1String(names[int(m_kind)]) + QStringLiteral(": ") + m_message;
}
