/*
 * Turns a JSONCodingError into text: a user-facing sentence that only tells writing (InvalidValue)
 * from reading, and a diagnostic giving the kind's name, then the message.
 */
#include "JSONCodingError.h"

using namespace Qt::StringLiterals;

QString JSONCodingError::localizedDescription() const
{
    if (m_kind == Kind::InvalidValue)
        return u"The data couldn’t be written because it isn’t in the correct format."_s;
    return u"The data couldn’t be read because it isn’t in the correct format."_s;
}

QString JSONCodingError::description() const
{
    // Indexed by the Kind's value, so the names must stay in the enum's order; a new kind needs
    // its name at the same position.
    static const char *const names[] = {"dataCorrupted", "keyNotFound", "typeMismatch", "valueNotFound",
                                        "invalidValue"};
    return QLatin1String(names[int(m_kind)]) + u": "_s + m_message;
}
