# Cross build for 32-bit x86 (Debian i386):
#   cmake -S . -B build-i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NMEACLOCK_CROSS_TRIPLE i686-linux-gnu)
set(NMEACLOCK_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# qemu-i386 7.2 (Debian 12) hangs in the child of fork() in a dynamically
# linked program, and the tests fork to run the tool; static ones run fine.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
