/*
 * Holds one stored article as the backend describes it: url, author, published and summary are
 * optional, the rest default to empty text or zero, and equality compares all eleven fields.
 */
#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

class JSONNode;

// One article the backend has just stored ("add_url_article", "add_text_article"). Identity: id.
struct ArticleInfo
{
    QString id{};
    QString sourceId{};
    QString title{};
    std::optional<QString> url{};
    std::optional<QString> author{};
    std::optional<QString> published{};
    // The backend's text as given, not parsed into a date.
    QString fetchedAt{};
    std::optional<QString> summary{};
    QString category{};
    QString sourceName{};
    qint64 wordCount = 0;

    static ArticleInfo fromJson(const QJsonValue &value);
    static ArticleInfo fromJson(const JSONNode &value);
    bool operator==(const ArticleInfo &) const = default;
};
