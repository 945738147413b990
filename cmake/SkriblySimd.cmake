# Vector kernels. Each lives in a file of its own per instruction set, beside a plain C++ kernel
# that every processor builds and that the tests hold the vector ones to (src/core/simd_level.h):
#   simd/*_plain.cpp        every build
#   simd/x86/*_sse2.cpp     x86-64, its baseline
#   simd/x86/*_avx2.cpp     x86-64, built with -mavx2 and chosen when the program starts on a
#                           processor that has it
#   simd/arm/*_neon.cpp     arm64, whose every processor has NEON
# -DSKRIBLY_SIMD=OFF builds the plain kernels alone, as on a processor without vector kernels.
option(SKRIBLY_SIMD "Build the vector kernels for the target processor (x86-64: SSE2 and AVX2; arm64: NEON)" ON)

set(SKRIBLY_SIMD_X86 OFF)
if(SKRIBLY_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(SKRIBLY_SIMD_X86 ON)
  add_compile_definitions(SKRIBLY_SIMD_X86=1)
endif()
set(SKRIBLY_SIMD_NEON OFF)
if(SKRIBLY_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(SKRIBLY_SIMD_NEON ON)
  add_compile_definitions(SKRIBLY_SIMD_NEON=1)
endif()
message(STATUS "Skribly: vector kernels for ${CMAKE_SYSTEM_PROCESSOR}: x86-64 ${SKRIBLY_SIMD_X86}, NEON ${SKRIBLY_SIMD_NEON}")

# skribly_simd_sources(<target> PLAIN <files> X86 <files> AVX2 <files> NEON <files>)
function(skribly_simd_sources target)
  cmake_parse_arguments(S "" "" "PLAIN;X86;AVX2;NEON" ${ARGN})
  target_sources(${target} PRIVATE ${S_PLAIN})
  if(SKRIBLY_SIMD_X86)
    target_sources(${target} PRIVATE ${S_X86} ${S_AVX2})
    set_source_files_properties(${S_AVX2} PROPERTIES COMPILE_OPTIONS -mavx2)
  endif()
  if(SKRIBLY_SIMD_NEON)
    target_sources(${target} PRIVATE ${S_NEON})
  endif()
endfunction()
