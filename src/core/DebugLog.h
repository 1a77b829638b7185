#pragma once
// Diagnostic lines (the prober's, the route operations') go to this category. It is off by
// default; QT_LOGGING_RULES="larkway.debug.debug=true" turns it on
// (the category is "larkway.debug"; the rule names its debug level).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLarkwayDebug)

#define LARKWAY_DEBUG() qCDebug(lcLarkwayDebug).noquote()
