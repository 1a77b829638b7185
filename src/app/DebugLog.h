#pragma once
// Diagnostic lines (the prober's, the route operations') go to this category. It is off by
// default; QT_LOGGING_RULES="larkway.debug=true" turns it on.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLarkwayDebug)

#define LARKWAY_DEBUG() qCDebug(lcLarkwayDebug).noquote()
