#pragma once
// The program's own error. A command that fails throws AppError (or any
// std::exception); core and the data layer only throw and hand errors on.
// The ui layer (ui/Errors.h) is the one place where an error becomes the
// error box.
#include <QString>

#include <exception>
#include <stdexcept>

namespace core {

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text of an error as the user is told it.
QString errorText(const std::exception &e);
// The same for an error caught as anything ("Unknown error" when it is no
// std::exception).
QString errorText(const std::exception_ptr &error);

} // namespace core
