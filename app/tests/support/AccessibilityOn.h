#pragma once

// Turns Qt's accessibility layer on in a test program, as a screen reader connecting to the
// bus does: only then does Qt hand its accessibility events to an update handler (what the
// platform bridge would send on). The offscreen platform has no bridge to be asked by, so this
// sets the platform accessibility active the way Qt's own accessibility tests do; its classes
// are Qt's private API, declared here by the two exported members used.

#include <QAccessible>

class QPlatformAccessibility
{
public:
    void setActive(bool active);
};

class QPlatformIntegration
{
public:
    QPlatformAccessibility *accessibility() const;
};

class QGuiApplicationPrivate
{
public:
    static QPlatformIntegration *platform_integration;
};

namespace TestKit {

inline void turnAccessibilityOn()
{
    if (QAccessible::isActive())
        return;
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platform_integration) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(true);
    }
}

} // namespace TestKit
