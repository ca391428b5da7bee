#pragma once

#include "ContentSource.h"
#include "CreativeMode.h"

#include <QString>
#include <QStringList>
#include <optional>

// The user's choices on the Explore screen, from which its requests are built.
struct ExploreFields
{
    ContentSource contentSource = ContentSource::conversations;
    CreativeMode creativeMode = CreativeMode::guided;
    QString prompt;
    std::optional<QString> selectedPerson; // a contact's handle; none means any person
    QString timePeriod; // empty, "this_week", "last_week" or "recent"
    QString genre;
    QString mood;
    QString theme; // edited in Full Control only
    QString selectedArticleCategory; // empty means any
    double bpmMin = 80;
    double bpmMax = 140;
    QString musicalKey;
    bool autoRefine = false;
    std::optional<QStringList> pendingGraphNodeIds;

    friend bool operator==(const ExploreFields &, const ExploreFields &) = default;
};
