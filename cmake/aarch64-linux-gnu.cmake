# Cross build for 64-bit ARM Linux on a Debian x86-64 host with multiarch:
# the aarch64-linux-gnu cross compilers and the :arm64 -dev packages
# (scripts/test_arm64 installs them). Programs built here run on the host
# under qemu-user, which is also how CTest and test discovery start them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QV_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QV_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QV_CROSS_TRIPLE}-g++)

# Libraries, packages and GoogleTest's CMake files come from the multiarch
# directory /usr/lib/aarch64-linux-gnu; headers from /usr/include are shared.
set(CMAKE_LIBRARY_ARCHITECTURE ${QV_CROSS_TRIPLE})

# pkg-config answers for arm64: the wrapper reads the multiarch .pc files.
set(PKG_CONFIG_EXECUTABLE ${QV_CROSS_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for the target")

# The loader and libc are the multiarch libc6:arm64 pair (no -L prefix: the
# cross toolchain's own loader would meet a libc of another version).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
