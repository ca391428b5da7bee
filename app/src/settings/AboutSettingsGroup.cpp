/*
 * Builds the About group: an optional rounded artwork square beside a column with the title,
 * tagline, a suite caption naming the companion host, and two link buttons. Each link button
 * captures its URL and opens it through the seams' URL opener when clicked, so the group itself
 * never opens a browser. The artwork is rendered once, at the widget's device pixel ratio when the
 * group is built, and the whole label is left out when no artwork loads.
 */
#include "AboutSettingsGroup.h"

#include "settings/SettingsWidgets.h"
#include "shell/core/AppLinks.h"
#include "ui/AppResources.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The artwork's side in device-independent pixels; both the rendered pixmap and its label use it.
constexpr int artworkSide = 64;

// The artwork filling a rounded square, or a null pixmap without artwork.
QPixmap artwork(qreal ratio)
{
    // The resources are registered before the artwork is loaded from its resource path.
    AppResources::ensureRegistered();
    const QPixmap source(AppResources::artworkPath());
    // A null result makes the constructor leave out the artwork label entirely.
    if (source.isNull())
        return {};
    // The pixmap is drawn in physical pixels: at ratio 2 it is 128 px square with a 24 px corner
    // radius, and it is then shown at 64 logical pixels.
    const int side = qRound(artworkSide * ratio);
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 12 * ratio, 12 * ratio);
    painter.setClipPath(clip);
    // Scaled to fill: the shorter side fits, the rest is cut off evenly.
    const QSize scaled = source.size().scaled(side, side, Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(
        QRect((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled.width(), scaled.height()), source);
    painter.end();
    // The ratio is set only after painting, so the drawing above works in physical pixels while
    // the label shows the pixmap at logical size.
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

AboutSettingsGroup::AboutSettingsGroup(Seams seams, QWidget *parent)
    : QGroupBox(u"About"_s, parent), m_seams(std::move(seams))
{
    setObjectName(u"aboutGroup"_s);
    auto *outer = SettingsWidgets::groupStack(this, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    outer->addLayout(row);

    // The ratio is read once, from the screen the group is on when it is built.
    const QPixmap image = artwork(devicePixelRatioF());
    if (!image.isNull()) {
        auto *art = new QLabel(this);
        art->setObjectName(u"aboutArtwork"_s);
        art->setPixmap(image);
        art->setFixedSize(artworkSide, artworkSide);
        row->addWidget(art, 0, Qt::AlignVCenter);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = Labels::bold(u"Zarvella's Lyrantis"_s, TextStyle::Title3, this);
    TextStyles::setTextColor(title, Color::brandAccent());
    texts->addWidget(title);
    QLabel *tagline = Labels::make(u"AI-powered songwriting from your personal conversations"_s, TextStyle::Callout,
                                   TextForeground::Secondary, this);
    tagline->setWordWrap(true);
    texts->addWidget(tagline);
    texts->addWidget(Labels::colored(u"Part of Zarvella's Studio  •  "_s + companionName(), TextStyle::Caption,
                                     Color::brandSecondary(), this));

    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    links->setContentsMargins(0, 2, 0, 0);
    m_donation = link(u"Buy Me a Coffee"_s, u"cup.and.saucer.fill"_s,
                      u"Buy the developer a coffee to support continued development"_s, AppLinks::donation());
    m_sponsorship =
        link(u"GitHub Sponsors"_s, u"heart.fill"_s, u"Sponsor development on GitHub"_s, AppLinks::sponsorship());
    links->addWidget(m_donation);
    links->addWidget(m_sponsorship);
    links->addStretch(1);
    texts->addLayout(links);
    row->addLayout(texts, 1);
}

// The caption names the companion host exactly as the app links give it.
QString AboutSettingsGroup::companionName()
{
    return AppLinks::companionHost();
}

QToolButton *AboutSettingsGroup::link(const QString &label, const QString &symbol, const QString &help, const QUrl &url)
{
    auto *button = new QToolButton(this);
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TextStyles::font(TextStyle::Caption));
    TextStyles::setTextColor(button, Color::brandAccent());
    // The icon is sized to the caption font's height so that it lines up with the label text.
    const int size = QFontMetrics(button->font()).height();
    button->setIcon(Icons::icon(symbol, Color::brandAccent()));
    button->setIconSize(QSize(size, size));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The URL is captured by value, and the opener is looked up from the seams each time the
    // button is clicked.
    connect(button, &QToolButton::clicked, this, [this, url] { m_seams.urlOpener().open(url); });
    return button;
}
