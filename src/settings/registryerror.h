#pragma once

#include <QString>

#include <stdexcept>

// A settings value that is missing where one is required, has the wrong type, or could not be
// written. message() is the text shown to the user where a failure is reported at all.
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
