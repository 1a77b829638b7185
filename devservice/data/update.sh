#!/bin/sh
# The demo updater: a real one would replace the client. This one only says that it ran.
# The client starts it from a sealed in-memory copy ($0 is /dev/fd/N), in the program
# directory.
echo "Larkway demo updater ran in $(pwd)" > update.exe.ran
exit 0
