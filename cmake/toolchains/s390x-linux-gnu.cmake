# Cross build for 64-bit big-endian IBM Z (Debian s390x):
#   cmake -S . -B build-s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NMEACLOCK_CROSS_TRIPLE s390x-linux-gnu)
set(NMEACLOCK_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
