#pragma once

#include "ui/seams/UrlOpener.h"

#include <QList>

// Records the URLs it is asked to open and answers with `result`.
class TestUrlOpener : public UrlOpener
{
public:
    QList<QUrl> opened;
    bool result = true;

    bool open(const QUrl &url) override;
};
