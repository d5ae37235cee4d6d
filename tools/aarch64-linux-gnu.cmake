# Cross-compiles for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# arm64 libraries come from Debian's multiarch packages (libmpfr-dev:arm64, libgtest-dev:arm64).
# Programs are linked statically, so that qemu-aarch64 runs them without an arm64 root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
