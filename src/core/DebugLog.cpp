/*
 * With QtInfoMsg as the threshold, debug lines stay off by default.
 */
#include "core/DebugLog.h"

Q_LOGGING_CATEGORY(lcLarkwayDebug, "larkway.debug", QtInfoMsg)
