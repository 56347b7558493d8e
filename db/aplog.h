#pragma once

#include <QString>

#include <optional>

// The activity log xxAPLOG: one row per event, stamped with the user, the
// workstation and the server's time. A failure is reported under "WriteAPLog"
// and the row is lost; the caller goes on.
void WriteAPLog(const QString& progId, const QString& actionId, const QString& logMsg,
                const std::optional<QString>& remark = std::nullopt);
