/*
 * Does nothing when called: here Changed() has an empty body.
 */
#include "engine/platform/DataDirSync.h"

void DataDirSync::Changed() {}
