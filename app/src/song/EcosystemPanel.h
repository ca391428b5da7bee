#pragma once

#include "bridge/records/EcosystemMetadata.h"

#include <QWidget>

// The production metadata of a song: source badge, visualizer prompt, colour palette,
// energy map, lighting cues and DSP suggestions, each block only when it has content.
class EcosystemPanel : public QWidget
{
    Q_OBJECT

public:
    explicit EcosystemPanel(const EcosystemMetadata &ecosystem, QWidget *parent = nullptr);
};
