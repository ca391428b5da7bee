#pragma once

#include "AppError.h"

// A child process that could not be launched; carries the platform's error text.
class ProcessLaunchError : public AppError
{
public:
    explicit ProcessLaunchError(QString message) : m_message(std::move(message)) { }

    QString localizedDescription() const override;
    QString description() const override;

private:
    QString m_message;
};
