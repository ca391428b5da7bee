#pragma once

#include "AppError.h"

// A JSON document or record that cannot be read, or a value that cannot be written.
class JSONCodingError : public AppError
{
public:
    enum class Kind { DataCorrupted, KeyNotFound, TypeMismatch, ValueNotFound, InvalidValue };

    JSONCodingError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) { }

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    QString localizedDescription() const override;
    QString description() const override;

private:
    Kind m_kind;
    QString m_message;
};
