/*
 * Hands the cut to the platform text codec unchanged.
 */
#include "tunnel/AnsiText.h"

#include "os/TextCodec.h"

QByteArray AnsiCut(QStringView text, qsizetype maxBytes) {
    return os::UnicodeToAnsiCut(text, maxBytes);
}
