/*
 * Holds the fixed list of language-model providers as id and display-name pairs, and maps a
 * provider id to the form rows it shows. The table is a function-local static, built on the first
 * call and returned by reference after that.
 */
#include "ProviderTable.h"

using namespace Qt::StringLiterals;

const QList<ProviderTable::Provider> &ProviderTable::providers()
{
    static const QList<Provider> table = {
        {u"mlx_local"_s, u"MLX Local"_s}, {u"openrouter"_s, u"OpenRouter"_s},  {u"ollama"_s, u"Ollama"_s},
        {u"lmstudio"_s, u"LM Studio"_s},  {u"custom"_s, u"Custom Endpoint"_s},
    };
    return table;
}

QList<ProviderTable::Row> ProviderTable::rows(const QString &providerId)
{
    if (providerId == u"mlx_local")
        return {Row::mlxModel};
    if (providerId == u"openrouter")
        return {Row::openrouterKey, Row::openrouterModel};
    if (providerId == u"ollama")
        return {Row::ollamaUrl, Row::ollamaModel};
    if (providerId == u"lmstudio")
        return {Row::lmstudioUrl, Row::lmstudioModel};
    if (providerId == u"custom")
        return {Row::customUrl, Row::customKey, Row::customModel};
    // An unrecognised id, including an empty one, yields no rows.
    return {};
}
