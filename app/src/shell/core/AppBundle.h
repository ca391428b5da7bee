#pragma once

#include <QString>
#include <optional>

// The running application's version and build, as set from the build configuration.
namespace AppBundle {

// QCoreApplication::applicationVersion(); none when it is empty.
std::optional<QString> shortVersion();
// The build number fixed at configure time; none when it is empty.
std::optional<QString> buildNumber();

} // namespace AppBundle
