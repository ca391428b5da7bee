/*
 * Shows one keyboard shortcut as a row: the keys on a painted, tight-fitting plate in a
 * fixed-width font, then the action in the secondary text color. The action takes the rest of the
 * width and wraps. The row's accessible name joins both strings.
 */
#include "shell/help/ShortcutRow.h"

#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// The keys in the monospaced body font on a rounded plate (radius 4, secondary at 0.1).
class KeyPlate : public QLabel
{
public:
    KeyPlate(const QString &keys, QWidget *parent) : QLabel(keys, parent)
    {
        // Plain text, so key strings such as "Ctrl+?" are never read as markup.
        setTextFormat(Qt::PlainText);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Uses the system's fixed-width family at the body style's point size, so the keys match
        // the action text in size.
        mono.setPointSizeF(TextStyles::font(TextStyle::Body).pointSizeF());
        setFont(mono);
        setContentsMargins(8, 4, 8, 4);
        // A fixed size policy keeps the plate as small as its text plus the 8 by 4 margins,
        // instead of stretching across the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(shape,
                             Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.1));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

ShortcutRow::ShortcutRow(const QString &keys, const QString &action, QWidget *parent)
    : QWidget(parent), m_keys(keys), m_action(action)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *plate = new KeyPlate(keys, this);
    plate->setObjectName(u"shortcutKeys"_s);
    row->addWidget(plate, 0, Qt::AlignVCenter);
    QLabel *actionLabel = Labels::make(action, TextStyle::Body, TextForeground::Secondary, this);
    actionLabel->setObjectName(u"shortcutAction"_s);
    actionLabel->setWordWrap(true);
    row->addWidget(actionLabel, 1, Qt::AlignVCenter);
    // A screen reader hears the keys and then the action, e.g. "Ctrl+N, New chat session".
    setAccessibleName(keys + u", "_s + action);
}
