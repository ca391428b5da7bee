/*
 * Blocks every web request whose URL scheme is anything but qrc.
 */
#include "GraphRequestGuard.h"

using namespace Qt::StringLiterals;

void GraphRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.requestUrl().scheme() != u"qrc"_s)
        info.block(true);
}
