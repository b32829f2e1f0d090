#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failed statement or connection attempt. `message()` is the server's (or
// the client library's) own text, `code()` its error number.
class DbError : public std::runtime_error
{
public:
    DbError(const QString& message, unsigned code)
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    {}

    const QString& message() const noexcept { return message_; }
    unsigned code() const noexcept { return code_; }

private:
    QString message_;
    unsigned code_;
};

} // namespace db
