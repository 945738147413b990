# Cross-building for arm64 on a Debian machine with the arm64 packages installed beside its own
# (dpkg --add-architecture arm64; scripts/test-arm64 sets this up). Qt's build tools (moc, rcc)
# are the build machine's own; the tests run through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The emulator preloads the tests' shim for starting processes (tests/support/qemu_user_shim.cpp).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -E LD_PRELOAD=${CMAKE_BINARY_DIR}/tests/libskribly_qemu_user.so
    CACHE STRING "Runs the arm64 programs")
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
# pkg-config reads the arm64 packages' files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
