#include "ScreenTransition.h"

#include "ReducedMotion.h"
#include "TransitionEffect.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

const char *const fadeName = "screenTransitionFade";
const char *const heightName = "screenTransitionHeight";
const char *const ghostName = "screenTransitionGhost";
const char *const ghostOf = "screenTransitionGhostOf";

QPropertyAnimation *startProgress(TransitionEffect *effect, qreal from, qreal to, ScreenTransition::Duration duration,
                                  QObject *owner)
{
    effect->setProgress(from);
    auto *animation = new QPropertyAnimation(effect, "progress", owner);
    animation->setObjectName(QString::fromLatin1(fadeName));
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

// Ends a fade running on `widget`: it is drawn as it is.
void stopFade(QWidget *widget)
{
    if (auto *running = widget->findChild<QPropertyAnimation *>(QString::fromLatin1(fadeName), Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
        if (qobject_cast<TransitionEffect *>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
    }
}

void removeGhosts(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return;
    for (QLabel *ghost : parent->findChildren<QLabel *>(QString::fromLatin1(ghostName), Qt::FindDirectChildrenOnly))
        if (ghost->property(ghostOf).value<quintptr>() == quintptr(widget))
            delete ghost;
}

// The vertical box layout under `layout` that holds `widget` itself, and the widget's place in it.
std::pair<QBoxLayout *, int> columnHolding(QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return {nullptr, -1};
    auto *box = qobject_cast<QBoxLayout *>(layout);
    if (const int index = layout->indexOf(widget); index >= 0) {
        const bool vertical = box && (box->direction() == QBoxLayout::TopToBottom);
        return vertical ? std::pair{box, index} : std::pair<QBoxLayout *, int>{nullptr, -1};
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            if (auto found = columnHolding(inner, widget); found.first)
                return found;
    return {nullptr, -1};
}

// Lets the room `widget` (just hidden, its picture in `ghost`) held in its column close up
// while the ghost fades: a spacer stands in its place and shrinks, the ghost moving with it
// and cut to it, so what lies below glides up and is never covered. A spacer takes no spacing
// of its own, so it starts as tall as the widget and the one spacing that goes with it. The
// spacer goes with the ghost.
void closeUpRoom(QWidget *widget, QLabel *ghost, int height, ScreenTransition::Duration duration)
{
    QWidget *parent = widget->parentWidget();
    const auto [column, index] = columnHolding(parent->layout(), widget);
    if (!column)
        return;
    // The spacing next to the widget goes with it when another item of the column is shown
    // (a spacer takes no spacing of its own).
    bool othersShown = false;
    for (int i = 0; i < column->count() && !othersShown; ++i)
        othersShown = i != index && !column->itemAt(i)->isEmpty();
    const int spacing = othersShown ? qMax(0, column->spacing()) : 0;
    const int room = height + spacing;
    auto *spacer = new QSpacerItem(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->insertItem(index, spacer);
    column->activate(); // what lies below stays where it was
    QPointer<QBoxLayout> guard(column);
    QObject::connect(ghost, &QObject::destroyed, column, [guard, spacer] {
        if (!guard)
            return;
        guard->removeItem(spacer);
        delete spacer;
        guard->invalidate();
    });
    auto *closing = new QVariantAnimation(ghost);
    closing->setDuration(int(duration.count()));
    closing->setEasingCurve(QEasingCurve::InOutQuad);
    closing->setStartValue(room);
    closing->setEndValue(0);
    QObject::connect(
        closing, &QVariantAnimation::valueChanged, ghost, [guard, spacer, ghost, spacing](const QVariant &value) {
            if (!guard)
                return;
            spacer->changeSize(0, value.toInt(), QSizePolicy::Minimum, QSizePolicy::Fixed);
            guard->invalidate();
            guard->activate();
            // The picture moves with its room (rooms above it close too) and is cut to it; the
            // spacing that goes with it stays clear below.
            ghost->setGeometry(ghost->x(), spacer->geometry().top(), ghost->width(), qMax(0, value.toInt() - spacing));
        });
    closing->start(QAbstractAnimation::DeleteWhenStopped);
}

// A picture of `widget` where it stands, above its siblings, fading (and sliding) out.
QLabel *leaveGhost(QWidget *widget, const QPixmap &picture, ScreenTransition::Duration duration, bool slides)
{
    QWidget *parent = widget->parentWidget();
    if (!parent || picture.isNull())
        return nullptr;
    auto *ghost = new QLabel(parent);
    ghost->setObjectName(QString::fromLatin1(ghostName));
    ghost->setProperty(ghostOf, QVariant::fromValue(quintptr(widget)));
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setFocusPolicy(Qt::NoFocus);
    ghost->setPixmap(picture);
    ghost->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ghost->setGeometry(widget->geometry());
    auto *effect = new TransitionEffect(slides, ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    QPropertyAnimation *animation = startProgress(effect, 1.0, 0.0, duration, ghost);
    QObject::connect(animation, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    animation->start();
    return ghost;
}

// Lays `widget` out as it now is before a picture is taken of it: a text changed in this same
// turn of the event loop (a percentage grown to "100%") would otherwise be drawn cut to the
// room it had before.
void settleLayouts(QWidget *widget)
{
    if (QLayout *layout = widget->layout())
        layout->activate();
    for (QWidget *child : widget->findChildren<QWidget *>())
        if (QLayout *layout = child->layout(); layout && child->isVisibleTo(widget))
            layout->activate();
}

void slideIn(QWidget *widget, ScreenTransition::Duration duration, bool slides)
{
    stopFade(widget);
    if (widget->graphicsEffect())
        return; // someone else's effect
    auto *effect = new TransitionEffect(slides, widget);
    widget->setGraphicsEffect(effect);
    QPropertyAnimation *animation = startProgress(effect, 0.0, 1.0, duration, widget);
    QPointer<QWidget> guard(widget);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [guard, effect] {
        if (guard && guard->graphicsEffect() == effect)
            guard->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

bool ScreenTransition::animates(const QWidget *widget)
{
    return widget && widget->isVisible() && !ReducedMotion::requested();
}

void ScreenTransition::setShown(QWidget *widget, bool shown, Duration duration, Motion motion, Room room)
{
    if (!widget || widget->isHidden() != shown)
        return;
    const bool slides = motion == Motion::slideFromTop;
    if (shown) {
        removeGhosts(widget);
        widget->setVisible(true);
        if (animates(widget))
            slideIn(widget, duration, slides);
        return;
    }
    const bool animated = animates(widget);
    stopFade(widget);
    if (animated)
        settleLayouts(widget);
    const QPixmap picture = animated ? widget->grab() : QPixmap();
    const int height = widget->height();
    widget->setVisible(false);
    if (!animated)
        return;
    QLabel *ghost = leaveGhost(widget, picture, duration, slides);
    if (ghost && room == Room::closesUp)
        closeUpRoom(widget, ghost, height, duration);
}

void ScreenTransition::fadeIn(QWidget *widget, Duration duration)
{
    if (animates(widget))
        slideIn(widget, duration, false);
}

void ScreenTransition::setCurrentPage(QStackedWidget *stack, QWidget *page, Duration duration)
{
    QWidget *old = stack->currentWidget();
    if (old == page)
        return;
    const bool animated = animates(stack) && old;
    if (animated)
        settleLayouts(old);
    const QPixmap picture = animated ? old->grab() : QPixmap();
    if (old)
        stopFade(old);
    stack->setCurrentWidget(page);
    if (!animated)
        return;
    leaveGhost(old, picture, duration, false);
    slideIn(page, duration, false);
}

void ScreenTransition::setFixedHeight(QWidget *widget, int height, Duration duration)
{
    auto *running = widget->findChild<QVariantAnimation *>(QString::fromLatin1(heightName), Qt::FindDirectChildrenOnly);
    if (running && running->endValue().toInt() == height)
        return;
    delete running;
    const int current = widget->minimumHeight() == widget->maximumHeight() ? widget->maximumHeight() : -1;
    if (current == height)
        return;
    if (!animates(widget) || current < 0) {
        widget->setFixedHeight(height);
        return;
    }
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(QString::fromLatin1(heightName));
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(current);
    animation->setEndValue(height);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant &value) { widget->setFixedHeight(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
