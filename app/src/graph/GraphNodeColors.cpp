/*
 * Maps graph node types and action tints to the colours used to draw nodes and tinted buttons.
 * forType goes through the type's tint, so a node and a button with the same tint share a colour.
 */
#include "GraphNodeColors.h"

#include "ui/Color.h"

QColor GraphNodeColors::forType(const QString &type)
{
    return forTint(GraphNodeActions::tintForType(type));
}

QColor GraphNodeColors::forTint(GraphNodeActions::Tint tint)
{
    switch (tint) {
    case GraphNodeActions::Tint::brandAccent:
        return Color::brandAccent();
    case GraphNodeActions::Tint::cyan:
        return QColor(0x32, 0xAD, 0xE6);
    case GraphNodeActions::Tint::pink:
        return QColor(0xFF, 0x2D, 0x55);
    case GraphNodeActions::Tint::gray:
        // Gray, like any value not listed, falls through to the colour returned after the switch.
        break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}
