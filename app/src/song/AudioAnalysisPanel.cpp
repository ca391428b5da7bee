/*
 * Builds a read-only vertical column from an analysis result, adding a widget only for each part
 * the result holds. The order is fixed: analyser capsules first, then the labelled value rows,
 * then the energy curve and the chords, each of these last two under its own heading. Nothing is
 * updated afterwards, so a new result needs a new panel.
 */
#include "AudioAnalysisPanel.h"

#include "CapsuleLabel.h"
#include "EnergyCurveChart.h"
#include "LabeledValueRow.h"
#include "SelectableText.h"
#include "SongLabels.h"
#include "SongPalette.h"
#include "song/core/MeasureFormat.h"
#include "ui/FlowLayout.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AudioAnalysisPanel::AudioAnalysisPanel(const AudioAnalysisResult &analysis, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"audioAnalysisPanel"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // An empty list is treated like an absent one and adds no capsule row.
    if (analysis.backendsUsed && !analysis.backendsUsed->isEmpty()) {
        // Many analysers wrap into further rows rather than widening the page.
        auto *analysers = new QWidget(this);
        analysers->setObjectName(u"analysersUsed"_s);
        // Each analyser name becomes one blue capsule in this flowing row.
        auto *row = new FlowLayout(analysers, 6);
        row->setContentsMargins(0, 0, 0, 0);
        QFont font = TextStyles::font(TextStyle::Caption2);
        font.setWeight(QFont::Medium);
        for (const QString &name : *analysis.backendsUsed)
            row->addWidget(new CapsuleLabel(name, SongPalette::blue(), font, QMargins(6, 2, 6, 2), 0.12, analysers));
        layout->addWidget(analysers);
    }

    // Each value row appears only when its value is present; BPM and spectral centroid are
    // formatted through MeasureFormat.
    if (analysis.bpm)
        layout->addWidget(
            new LabeledValueRow(u"Detected BPM"_s, MeasureFormat::bpm(*analysis.bpm), TextStyle::Callout, this));
    if (analysis.key)
        layout->addWidget(new LabeledValueRow(u"Detected Key"_s, *analysis.key, TextStyle::Callout, this));
    // A duration without a whole-number form leaves the row out.
    if (analysis.duration) {
        if (const std::optional<QString> text = MeasureFormat::minutesSeconds(*analysis.duration))
            layout->addWidget(new LabeledValueRow(u"Duration"_s, *text, TextStyle::Callout, this));
    }
    if (analysis.spectralCentroid)
        layout->addWidget(new LabeledValueRow(u"Spectral Centroid"_s,
                                              MeasureFormat::spectralCentroid(*analysis.spectralCentroid),
                                              TextStyle::Callout, this));

    if (analysis.energyCurve && !analysis.energyCurve->isEmpty()) {
        // The nested layout keeps the heading and the chart 4 apart, tighter than the 10 between
        // parts of the panel.
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(SongLabels::heading(u"Energy Curve"_s, this));
        // Left alignment keeps the chart at its own width instead of stretching it across the
        // panel.
        block->addWidget(new EnergyCurveChart(*analysis.energyCurve, this), 0, Qt::AlignLeft);
        layout->addLayout(block);
    }

    if (analysis.chords && !analysis.chords->isEmpty()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(SongLabels::heading(u"Detected Chords"_s, this));
        SelectableText *chords =
            SongLabels::selectable(analysis.chords->join(u" - "_s), SongLabels::monospaced(TextStyle::Callout), this);
        chords->setObjectName(u"detectedChords"_s);
        block->addWidget(chords);
        layout->addLayout(block);
    }
}
