#include "os/Privileges.h"

#include <unistd.h>

namespace os {

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace os
