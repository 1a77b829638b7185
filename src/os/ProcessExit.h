#pragma once
// Ending the process at once, tearing nothing down (the update and exit paths).

namespace os {

[[noreturn]] void ExitNow(int code);

}  // namespace os
