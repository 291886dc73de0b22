#pragma once

#include <QString>

namespace Quenvar {

// The outcome of writing a file: empty when it worked, otherwise the reason for the user.
struct WriteResult
{
    QString error;

    bool ok() const { return error.isEmpty(); }
    static WriteResult failure(const QString &reason) { return {reason}; }
};

} // namespace Quenvar
