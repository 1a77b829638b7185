/*
 * Runs once through the events already queued for the calling thread, without blocking for more.
 */
#include "ui/PumpMessages.h"

#include <QCoreApplication>

void PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
