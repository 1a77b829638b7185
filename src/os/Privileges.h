#pragma once
// What the running process may do beyond an ordinary user.

namespace os {

// The effective user is root.
bool RunningAsRoot();

}  // namespace os
