#include "ScreenTransition.h"

#include "ReducedMotion.h"
#include "TransitionEffect.h"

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

// A picture of `widget` where it stands, above its siblings, fading (and sliding) out.
void leaveGhost(QWidget *widget, const QPixmap &picture, ScreenTransition::Duration duration, bool slides)
{
    QWidget *parent = widget->parentWidget();
    if (!parent || picture.isNull())
        return;
    auto *ghost = new QLabel(parent);
    ghost->setObjectName(QString::fromLatin1(ghostName));
    ghost->setProperty(ghostOf, QVariant::fromValue(quintptr(widget)));
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setFocusPolicy(Qt::NoFocus);
    ghost->setPixmap(picture);
    ghost->setGeometry(widget->geometry());
    auto *effect = new TransitionEffect(slides, ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    QPropertyAnimation *animation = startProgress(effect, 1.0, 0.0, duration, ghost);
    QObject::connect(animation, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    animation->start();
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

void ScreenTransition::setShown(QWidget *widget, bool shown, Duration duration, Motion motion)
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
    const QPixmap picture = animated ? widget->grab() : QPixmap();
    widget->setVisible(false);
    if (animated)
        leaveGhost(widget, picture, duration, slides);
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
