/*
 * Records every URL asked for and answers the preset result.
 */
#include "TestUrlOpener.h"

bool TestUrlOpener::open(const QUrl &url)
{
    opened.append(url);
    return result;
}
