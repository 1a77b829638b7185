#!/bin/sh
# The demo updater: a real one would replace the client. This one only says that it ran.
echo "Larkway demo updater ran in $(pwd)" > "${0}.ran"
exit 0
