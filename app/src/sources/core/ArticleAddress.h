#pragma once

#include <QString>

// Which typed addresses the screen hands the backend to fetch: web addresses only.
class ArticleAddress
{
public:
    ArticleAddress() = delete;

    // An absolute http or https address with a host (blanks around it are allowed, the
    // backend drops them); anything else (files, other schemes, bare words) is not.
    static bool isWebAddress(const QString &text);

    // The error line's text for an address that is not one.
    static QString refusal();
};
