#pragma once

#include <QList>
#include <QString>

// The language-model providers the settings screen offers, and which fields each one shows.
class ProviderTable
{
public:
    struct Provider
    {
        QString id; // what the form holds and a save sends as "provider"
        QString displayName;
    };

    // The rows of the provider group; each edits one field of the form.
    enum class Row {
        mlxModel,
        openrouterKey,
        openrouterModel,
        ollamaUrl,
        ollamaModel,
        lmstudioUrl,
        lmstudioModel,
        customUrl,
        customKey,
        customModel,
    };

    ProviderTable() = delete;

    // The five providers, in the order the picker shows them.
    static const QList<Provider> &providers();
    // The rows for a provider id, top to bottom (exact, case-sensitive match; none for an
    // unknown id).
    static QList<Row> rows(const QString &providerId);
};
