# Warnings, sanitizers and the static runtime for Windows, applied target by target.

function(imbrel_compiler_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(IMBREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(IMBREL_SANITIZE_THREADS)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  # Doubles are computed as doubles, one rounding per operation, so that results agree bit for bit
  # across builds: no fused multiply-add, and on 32-bit x86 SSE2 rather than the x87's wider registers.
  target_compile_options(${target} PRIVATE -ffp-contract=off)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
  if(WIN32)
    # Only system DLLs at run time: the C++ runtime goes into every binary.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    # Doubles in SSE2 registers, as in the other builds: the x87 unit's wider intermediates round
    # some results differently (a sum that lands on a half, for one).
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()
