#pragma once

#include <QString>
#include <stdexcept>

// Every failure the program reports to its user is one of these; the message is shown as it is.
class TError : public std::runtime_error {
public:
    explicit TError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};
