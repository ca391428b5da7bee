#pragma once

#include <QString>
#include <exception>

// Base of every error the bridge throws. localizedDescription() is the text screens
// show; description() is the error's own textual form used in log lines.
class AppError : public std::exception
{
public:
    ~AppError() override = default;
    virtual QString localizedDescription() const = 0;
    virtual QString description() const { return localizedDescription(); }
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};
