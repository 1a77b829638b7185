#include "os/ProcessExit.h"

#include <unistd.h>

namespace os {

void ExitNow(int code) { _exit(code); }

}  // namespace os
