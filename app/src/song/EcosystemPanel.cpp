/*
 * Builds a read-only stack of blocks from an EcosystemMetadata record, all inside the constructor;
 * nothing is rebuilt afterwards. Each optional field adds its block only when it is present and,
 * for texts and lists, non-empty, so an empty record gives an empty panel. addBlock makes each
 * titled, named block, and addRow makes the horizontal rows inside it. Colours come from hex
 * strings through Color::fromHex, and energies through EnergyCurve::mapFraction.
 */
#include "EcosystemPanel.h"

#include "CapsuleLabel.h"
#include "ColorSwatch.h"
#include "EnergyBar.h"
#include "LabeledValueRow.h"
#include "SelectableText.h"
#include "SongLabels.h"
#include "song/core/EnergyCurve.h"
#include "song/core/SongViewTexts.h"
#include "ui/Color.h"
#include "ui/FlowLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A block of the panel: a heading and its rows, 4 points apart.
QVBoxLayout *addBlock(QVBoxLayout *panel, QWidget *owner, const QString &heading, const QString &name)
{
    auto *block = new QWidget(owner);
    // Each block carries an object name so it can be looked up by name.
    block->setObjectName(name);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(SongLabels::heading(heading, block));
    // Blocks are appended in call order, so the panel shows them in the order of the checks in the
    // constructor.
    panel->addWidget(block);
    return layout;
}

QHBoxLayout *addRow(QVBoxLayout *block, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    block->addLayout(row);
    return row;
}

} // namespace

EcosystemPanel::EcosystemPanel(const EcosystemMetadata &ecosystem, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ecosystemPanel"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    if (ecosystem.source) {
        // isPostProduction chooses the badge's label, colour and symbol together.
        const bool post = SongViewTexts::isPostProduction(ecosystem.source);
        auto *badge =
            new CapsuleLabel(post ? u"Post-production"_s : u"Pre-production"_s, post ? Color::green() : Color::orange(),
                             TextStyles::font(TextStyle::Caption2), QMargins(6, 2, 6, 2), 0.12, this);
        badge->setObjectName(u"ecosystemSourceBadge"_s);
        badge->setSymbol(post ? u"checkmark.seal.fill"_s : u"clock"_s);
        layout->addWidget(badge, 0, Qt::AlignLeft);
    }

    if (ecosystem.visualizerPrompt && !ecosystem.visualizerPrompt->isEmpty()) {
        QVBoxLayout *block = addBlock(layout, this, u"Visualizer Prompt"_s, u"visualizerPromptBlock"_s);
        block->addWidget(
            SongLabels::selectable(*ecosystem.visualizerPrompt, TextStyles::font(TextStyle::Callout), this));
    }

    if (ecosystem.colorPalette && !ecosystem.colorPalette->isEmpty()) {
        QVBoxLayout *block = addBlock(layout, this, u"Color Palette"_s, u"colorPaletteBlock"_s);
        // A long palette wraps into further rows rather than widening the page.
        auto *swatches = new QWidget(this);
        swatches->setObjectName(u"colorPaletteSwatches"_s);
        // The swatches flow with 6 points between them.
        auto *row = new FlowLayout(swatches, 6);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QString &entry : *ecosystem.colorPalette) {
            // Each palette entry becomes its own square. The tooltip and the accessible name show
            // the entry string as given.
            auto *swatch = new ColorSwatch(Color::fromHex(entry), ColorSwatch::Shape::square, swatches);
            swatch->setToolTip(SongLabels::plainToolTip(entry));
            swatch->setAccessibleName(entry);
            row->addWidget(swatch);
        }
        block->addWidget(swatches);
    }

    if (ecosystem.energyMap && !ecosystem.energyMap->isEmpty()) {
        QVBoxLayout *block = addBlock(layout, this, u"Energy Map"_s, u"energyMapBlock"_s);
        for (const EnergyMapEntry &entry : *ecosystem.energyMap) {
            QHBoxLayout *row = addRow(block, 8);
            QLabel *section =
                SongLabels::text(entry.section.toUpper(), TextStyle::Caption2, TextForeground::Primary, this);
            // A fixed 70-point width lines up the bars of every row, whatever the length of each
            // section name.
            section->setFixedWidth(70);
            section->setWordWrap(false);
            row->addWidget(section, 0, Qt::AlignVCenter);
            // The accessible percentage is read back from bar->fraction(), which has already been
            // clamped, so it matches what is drawn. For example, 0.734 reads as 73%, and an input
            // above 1 reads as 100%.
            auto *bar = new EnergyBar(EnergyCurve::mapFraction(entry.energy), this);
            // A screen reader reads which section and how much.
            bar->setAccessibleName(u"%1 energy: %2%"_s.arg(entry.section, QString::number(qRound(bar->fraction() * 100))));
            row->addWidget(bar, 1, Qt::AlignVCenter);
            // Dynamics are optional and appear in italics after the bar.
            if (entry.dynamics) {
                QLabel *dynamics =
                    SongLabels::text(*entry.dynamics, TextStyle::Caption2, TextForeground::Tertiary, this);
                QFont font = dynamics->font();
                font.setItalic(true);
                dynamics->setFont(font);
                dynamics->setWordWrap(false);
                row->addWidget(dynamics, 0, Qt::AlignVCenter);
            }
        }
    }

    if (ecosystem.lightingCues && !ecosystem.lightingCues->isEmpty()) {
        QVBoxLayout *block = addBlock(layout, this, u"Lighting Cues"_s, u"lightingCuesBlock"_s);
        for (const LightingCue &cue : *ecosystem.lightingCues) {
            QHBoxLayout *row = addRow(block, 8);
            // The dot is drawn only when the cue has a colour; otherwise the row starts with the
            // section name.
            if (cue.color) {
                auto *dot = new ColorSwatch(Color::fromHex(*cue.color), ColorSwatch::Shape::dot, this);
                row->addWidget(dot, 0, Qt::AlignVCenter);
            }
            QLabel *section =
                SongLabels::text(cue.section.toUpper(), TextStyle::Caption2, TextForeground::Primary, this);
            section->setFont(TextStyles::boldFont(TextStyle::Caption2));
            section->setWordWrap(false);
            row->addWidget(section, 0, Qt::AlignVCenter);
            // With no description, a stretch keeps the section name at the left of the row.
            if (cue.description)
                row->addWidget(SongLabels::text(*cue.description, TextStyle::Caption, TextForeground::Secondary, this),
                               1, Qt::AlignVCenter);
            else
                row->addStretch(1);
        }
    }

    // This block appears whenever the suggestions object exists, even if none of its fields are
    // set; in that case only the heading shows.
    if (ecosystem.dspSuggestions) {
        const DSPSuggestions &dsp = *ecosystem.dspSuggestions;
        QVBoxLayout *block = addBlock(layout, this, u"DSP Suggestions"_s, u"dspSuggestionsBlock"_s);
        // The lambda captures block by reference and adds one Caption-styled title/value row per
        // call.
        const auto addValue = [&](const QString &title, const QString &value) {
            block->addWidget(new LabeledValueRow(title, value, TextStyle::Caption, this));
        };
        if (dsp.reverb)
            addValue(u"Reverb"_s, *dsp.reverb);
        if (dsp.compression)
            addValue(u"Compression"_s, *dsp.compression);
        if (dsp.eqNotes)
            addValue(u"EQ"_s, *dsp.eqNotes);
        // Effects are joined into one value, e.g. ["delay", "chorus"] becomes "delay, chorus".
        if (dsp.effects && !dsp.effects->isEmpty())
            addValue(u"Effects"_s, dsp.effects->join(u", "_s));
    }
}
