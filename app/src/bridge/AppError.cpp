/*
 * Caches the UTF-8 bytes in a member so the returned pointer outlives the call.
 */
#include "AppError.h"

const char *AppError::what() const noexcept
{
    m_what = description().toUtf8();
    return m_what.constData();
}
