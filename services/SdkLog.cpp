/*
 * Appends each line to one file object, made at the first call.
 */
#include "services/SdkLog.h"

#include "services/LineFile.h"

void SdkLog::Write(std::string_view line) {
    static LineFile file("analytics/sdk.log");
    file.Write(line);
}
