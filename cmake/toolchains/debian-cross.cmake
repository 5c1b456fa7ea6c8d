# Shared part of the toolchain files beside it: Debian's cross compiler for
# NMEACLOCK_CROSS_TRIPLE, the target's libraries from its cross packages
# under /usr/<triple>, and qemu-user to run what was built (no binfmt_misc
# needed: the emulator is named on every run).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${NMEACLOCK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NMEACLOCK_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${NMEACLOCK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NMEACLOCK_QEMU} -L /usr/${NMEACLOCK_CROSS_TRIPLE})
