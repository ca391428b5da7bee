/*
 * Builds the About dialog top to bottom as one vertical stack: optional rounded artwork, title,
 * version line, tagline, a rule, two rows of link buttons, and the update-check and OK buttons.
 * The version line and the enabled state of the check button are not fixed at construction.
 * refresh() fills them in from the app bundle and the checker's isChecking, on every show and on
 * each isCheckingChanged. The checker is held through a QPointer, so the button and refresh keep
 * working after it is gone.
 */
#include "AboutView.h"

#include "DesktopLinks.h"
#include "shell/core/AppBundle.h"
#include "shell/core/AppLinks.h"
#include "shell/update/core/UpdateChecker.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QFile>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A link in the caption font and the accent colour, optionally with a symbol.
QToolButton *linkButton(const QString &label, const QString &symbol, const QUrl &url, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolTip(url.toString());
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TextStyles::font(TextStyle::Caption));
    TextStyles::setTextColor(button, Color::brandAccent());
    if (!symbol.isEmpty()) {
        // The icon is a square as tall as one line of the caption font, so symbol and text sit at
        // the same height.
        const int size = QFontMetrics(button->font()).height();
        button->setIcon(Icons::icon(symbol, Color::brandAccent()));
        button->setIconSize(QSize(size, size));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // The URL is captured by value and the button is the connection's context, so the link lives
    // and dies with the button.
    QObject::connect(button, &QToolButton::clicked, button, [url] { DesktopLinks::open(url); });
    return button;
}

// Draws the image into a square of 96 logical pixels at the given device ratio, clipped to corners
// of radius 20. For example, ratio 2 gives a 192-pixel side and 40-pixel corners. A null pixmap
// comes back when the file cannot be loaded.
QPixmap roundedArtwork(const QString &path, qreal ratio)
{
    const QPixmap source(path);
    if (source.isNull())
        return {};
    const int side = qRound(96 * ratio);
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 20 * ratio, 20 * ratio);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, side, side), source);
    painter.end();
    // Marking the ratio makes the pixmap lay out at 96 logical pixels, which matches the label's
    // fixed 96×96 size.
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

AboutView::AboutView(UpdateChecker *updateChecker, QWidget *parent) : QDialog(parent), m_updateChecker(updateChecker)
{
    setObjectName(u"aboutBox"_s);
    setWindowTitle(u"About Zarvella’s Lyrantis"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(16);

    const QPixmap artwork = roundedArtwork(artworkPath(), devicePixelRatioF());
    // With no loadable artwork the image row is left out entirely rather than shown empty.
    if (!artwork.isNull()) {
        auto *image = new QLabel(this);
        image->setObjectName(u"aboutArtwork"_s);
        image->setPixmap(artwork);
        image->setFixedSize(96, 96);
        auto *shadow = new QGraphicsDropShadowEffect(image);
        shadow->setColor(QColor(0, 0, 0, 84));
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 0);
        image->setGraphicsEffect(shadow);
        stack->addWidget(image, 0, Qt::AlignHCenter);
    }

    QLabel *title = Labels::bold(u"Zarvella’s Lyrantis"_s, TextStyle::Title, this);
    title->setObjectName(u"aboutTitle"_s);
    TextStyles::setTextColor(title, Color::brandAccent());
    stack->addWidget(title, 0, Qt::AlignHCenter);

    // Starts empty; refresh() at the end of the constructor writes the version text.
    m_versionLine = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, this);
    m_versionLine->setObjectName(u"aboutVersion"_s);
    stack->addWidget(m_versionLine, 0, Qt::AlignHCenter);

    QLabel *tagline = Labels::make(u"AI-powered songwriting from your\npersonal conversations"_s, TextStyle::Callout,
                                   TextForeground::Secondary, this);
    tagline->setObjectName(u"aboutTagline"_s);
    tagline->setAlignment(Qt::AlignHCenter);
    stack->addWidget(tagline, 0, Qt::AlignHCenter);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(200);
    stack->addWidget(line, 0, Qt::AlignHCenter);

    auto *support = new QHBoxLayout;
    support->setSpacing(16);
    support->addWidget(linkButton(u"Buy Me a Coffee"_s, u"cup.and.saucer.fill"_s, AppLinks::donation(), this));
    support->addWidget(linkButton(u"GitHub Sponsors"_s, u"heart.fill"_s, AppLinks::sponsorship(), this));
    stack->addLayout(support);
    stack->setAlignment(support, Qt::AlignHCenter);

    auto *web = new QHBoxLayout;
    web->setSpacing(16);
    web->addWidget(linkButton(AppLinks::websiteHost(), QString(), AppLinks::website(), this));
    web->addWidget(linkButton(AppLinks::companionHost(), QString(), AppLinks::companion(), this));
    stack->addLayout(web);
    stack->setAlignment(web, Qt::AlignHCenter);

    stack->addSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_checkButton = new QPushButton(u"Check for Updates…"_s, this);
    // Without auto-default, Return keeps going to OK even while the check button has focus.
    m_checkButton->setAutoDefault(false);
    buttons->addWidget(m_checkButton);
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);

    connect(m_checkButton, &QPushButton::clicked, this, [this] {
        // m_updateChecker is a QPointer, so a click after the checker is destroyed does nothing.
        if (m_updateChecker)
            m_updateChecker->startCheck();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The box opens on OK: Return or Space closes it, and no link is pressed by accident.
    ok->setObjectName(u"okButton"_s);
    ok->setFocus(Qt::OtherFocusReason);
    // The raw argument is tested here because the signal needs a live object to connect to; with
    // no checker the button stays enabled but inert.
    if (updateChecker)
        connect(updateChecker, &UpdateChecker::isCheckingChanged, this, &AboutView::refresh);
    // Must come after m_versionLine and m_checkButton exist, since refresh() dereferences both.
    refresh();
}

QString AboutView::appVersion()
{
    // The same fallback as versionLine, for callers that need the parts separately.
    return AppBundle::shortVersion().value_or(u"?"_s);
}

QString AboutView::buildNumber()
{
    return AppBundle::buildNumber().value_or(u"?"_s);
}

QString AboutView::versionLine(const std::optional<QString> &version, const std::optional<QString> &build)
{
    // For example, version "2.1" with no build number gives "Version 2.1 (?)".
    return u"Version "_s + version.value_or(u"?"_s) + u" ("_s + build.value_or(u"?"_s) + u')';
}

QString AboutView::artworkPath()
{
    return u":/images/ZidIrarad.png"_s;
}

void AboutView::showEvent(QShowEvent *event)
{
    refresh(); // the version is read each time the box is shown
    QDialog::showEvent(event);
}

void AboutView::refresh()
{
    m_versionLine->setText(versionLine(AppBundle::shortVersion(), AppBundle::buildNumber()));
    // The button is disabled only while a live checker reports a check in progress.
    m_checkButton->setEnabled(!m_updateChecker || !m_updateChecker->isChecking());
    // The version text can change length, so the dialog's size is recomputed to fit it.
    adjustSize();
}
