# Cross build for 64-bit ARM (Debian arm64):
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NMEACLOCK_CROSS_TRIPLE aarch64-linux-gnu)
set(NMEACLOCK_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
