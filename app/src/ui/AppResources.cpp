#include "AppResources.h"

void AppResources::ensureRegistered()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered)
}

namespace {

// Anything that links this file (every user of Icons) finds the resources in place.
[[maybe_unused]] const bool registeredAtLoad = [] {
    AppResources::ensureRegistered();
    return true;
}();

} // namespace
