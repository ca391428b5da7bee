/*
 * Paints each optional-feature row of a list view by hand and turns clicks or keys on a row into
 * install requests. trailingOf picks the row's trailing state from the feature and the extra the
 * backend is installing. canInstall also requires the backend to be connected and idle. paint,
 * sizeHint and editorEvent all place the button through buttonRect, so the drawn button and its
 * hit area always match. The spinner arc is drawn at m_angle, so animating it needs the view to
 * advance the angle and repaint.
 */
#include "OptionalFeatureDelegate.h"

#include "bridge/BackendViewModel.h"
#include "bridge/models/RecordListModel.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int inset = 4; // above and below the row's content
constexpr int gap = 12; // between the row's items
constexpr int lineGap = 2; // between name and description

// The same label measures the button in buttonRect and is drawn on it in paint, so the button's
// size fits its text.
QString installText()
{
    return u"Install"_s;
}

QString installingText()
{
    return u"Installing…"_s;
}

} // namespace

OptionalFeatureDelegate::OptionalFeatureDelegate(BackendViewModel *backend, QObject *parent)
    : QStyledItemDelegate(parent), m_backend(backend)
{ }

OptionalFeatureDelegate::Trailing OptionalFeatureDelegate::trailingOf(const OptionalFeature &feature) const
{
    // An installed feature shows "Installed" even if its extra matches the one being installed.
    if (feature.installed)
        return Trailing::installed;
    // A feature counts as installing only when its pip extra equals the backend's current one;
    // every other uninstalled feature gets the Install button.
    if (m_backend && m_backend->installingExtra() == feature.pipExtra)
        return Trailing::installing;
    return Trailing::install;
}

bool OptionalFeatureDelegate::canInstall(const OptionalFeature &feature) const
{
    // A shown button still acts only while the backend is connected and reports no extra
    // installing, so at most one install is asked for at a time.
    return trailingOf(feature) == Trailing::install && m_backend && m_backend->isConnected()
        && !m_backend->installingExtra();
}

QRect OptionalFeatureDelegate::buttonRect(const QRect &rowRect, const QFont &font) const
{
    QStyleOptionButton button;
    button.text = installText();
    button.fontMetrics = QFontMetrics(TextStyles::font(TextStyle::Callout, font));
    // The size comes from the current style for a push button with this text in the callout font,
    // so it includes the platform's own padding.
    const QSize size = QApplication::style()->sizeFromContents(
        QStyle::CT_PushButton, &button, button.fontMetrics.size(Qt::TextShowMnemonic, button.text));
    const QRect content = rowRect.adjusted(0, inset, 0, -inset - 1);
    // The button is right-aligned in the content area and centred on it vertically. For a row at y
    // 0 and 40 high, content spans 4 to 34, its centre is 19, and a 24-high button lands at 19 -
    // 12 + 1 = 8.
    return QRect(content.right() - size.width() + 1, content.center().y() - size.height() / 2 + 1, size.width(),
                 size.height());
}

QSize OptionalFeatureDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics name(TextStyles::boldFont(TextStyle::Callout));
    const QFontMetrics caption(TextStyles::font(TextStyle::Caption, option.font));
    const int texts = name.height() + lineGap + caption.height();
    // The button's size does not depend on the row, so any rectangle serves to measure its height.
    const int button = buttonRect(QRect(0, 0, 400, 100), option.font).height();
    // The height is the taller of the two text lines and the button, plus both insets. The extra 1
    // matches the pixel that paint and buttonRect take off the content's bottom. 300 is only the
    // width hint.
    return QSize(300, std::max(texts, button) + 2 * inset + 1);
}

void OptionalFeatureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const OptionalFeature *feature = RecordListModel<OptionalFeature>::recordOf(index);
    // An index without a feature record paints nothing.
    if (!feature)
        return;
    // The font, pen and antialiasing change below; save and restore keep them from reaching the
    // next row's painting.
    painter->save();
    const QPalette &palette = option.palette;
    const QRect content = option.rect.adjusted(0, inset, 0, -inset - 1);

    // State symbol in the title-3 size.
    const int iconSize = QFontMetrics(TextStyles::font(TextStyle::Title3, option.font)).height();
    const QRect iconRect(content.left(), content.center().y() - iconSize / 2, iconSize, iconSize);
    Icons::paint(painter, iconRect, feature->installed ? u"checkmark.circle.fill"_s : u"circle.dashed"_s,
                 feature->installed ? Color::green() : TextStyles::foreground(TextForeground::Secondary, palette));

    // Trailing control.
    const Trailing trailing = trailingOf(*feature);
    const QFont captionFont = TextStyles::font(TextStyle::Caption, option.font);
    const QFontMetrics caption(captionFont);
    // Each trailing branch moves this to the leftmost pixel it used, so the name and description
    // stop a gap short of it.
    int trailingLeft = content.right();
    if (trailing == Trailing::install) {
        QStyleOptionButton button;
        button.initFrom(option.widget);
        button.rect = buttonRect(option.rect, option.font);
        button.text = installText();
        button.state = QStyle::State_Raised;
        // The button is drawn in every install state, but it is enabled only when canInstall says
        // a press would act.
        if (canInstall(*feature))
            button.state |= QStyle::State_Enabled;
        button.fontMetrics = QFontMetrics(TextStyles::font(TextStyle::Callout, option.font));
        painter->setFont(TextStyles::font(TextStyle::Callout, option.font));
        // Without the enabled state the button takes the palette's disabled colours, so it is
        // drawn greyed out.
        if (!(button.state & QStyle::State_Enabled))
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        trailingLeft = button.rect.left();
    } else {
        const bool installed = trailing == Trailing::installed;
        const QString text = installed ? u"Installed"_s : installingText();
        const int width = caption.horizontalAdvance(text);
        // The status text is right-aligned within the content area, measured in the caption font.
        QRect textRect(content.right() - width + 1, content.top(), width, content.height());
        painter->setFont(captionFont);
        painter->setPen(installed ? Color::green() : Color::orange());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        trailingLeft = textRect.left();
        if (!installed) {
            // A small turning arc before the text.
            const int d = caption.height() - 2;
            const QRectF arc(textRect.left() - 6 - d, content.center().y() - d / 2.0, d, d);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(
                QPen(TextStyles::foreground(TextForeground::Secondary, palette), 2, Qt::SolidLine, Qt::RoundCap));
            // Qt arc angles are in sixteenths of a degree, counterclockwise positive, so negating
            // m_angle turns the 270-degree arc clockwise as the angle grows.
            painter->drawArc(arc, -m_angle * 16, 270 * 16);
            trailingLeft = int(arc.left());
        }
    }

    // Name and description.
    const QFont nameFont = TextStyles::boldFont(TextStyle::Callout);
    const QFontMetrics name(nameFont);
    const int textLeft = iconRect.right() + 1 + gap;
    // Clamped at zero, so a row too narrow for text elides the name and description away instead
    // of getting a negative width.
    const int textWidth = std::max(0, trailingLeft - gap - textLeft);
    const int textsHeight = name.height() + lineGap + caption.height();
    // Centres the name and description as one block on the content's centre line, with the same +1
    // that buttonRect uses.
    const int top = content.center().y() - textsHeight / 2 + 1;
    painter->setFont(nameFont);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, top, textWidth, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      name.elidedText(feature->name, Qt::ElideRight, textWidth));
    painter->setFont(captionFont);
    painter->setPen(TextStyles::foreground(TextForeground::Secondary, palette));
    painter->drawText(QRect(textLeft, top + name.height() + lineGap, textWidth, caption.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      caption.elidedText(feature->description, Qt::ElideRight, textWidth));

    // Divider after every row but the last.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(Color::withOpacity(palette.color(QPalette::Text), 0.15), 1));
        painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    }
    painter->restore();
}

bool OptionalFeatureDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const OptionalFeature *feature = RecordListModel<OptionalFeature>::recordOf(index);
    if (!feature)
        return false;
    bool pressed = false;
    // Only a left-button release inside the button's rectangle counts; clicks elsewhere in the row
    // do nothing here.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        pressed = mouse->button() == Qt::LeftButton
            && buttonRect(option.rect, option.font).contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Keys act on the focused row as a whole, with no position check.
        pressed = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // Returning false passes every other event, and presses that cannot act, on to the view's
    // normal handling.
    if (!pressed || !canInstall(*feature))
        return false;
    // A copy: the list may change while the install is asked for.
    const OptionalFeature requested = *feature;
    Q_EMIT installRequested(requested);
    return true;
}
