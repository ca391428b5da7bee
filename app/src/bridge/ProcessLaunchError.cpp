/*
 * Both descriptions return the stored platform error text unchanged.
 */
#include "ProcessLaunchError.h"

QString ProcessLaunchError::localizedDescription() const
{
    return m_message;
}

QString ProcessLaunchError::description() const
{
    return m_message;
}
