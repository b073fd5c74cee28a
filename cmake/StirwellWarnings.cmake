# Warnings are errors in our own code; Qt and other imported targets come in
# as system headers and are not affected.
function(stirwell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -Werror)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # libpipewire's API macros expand to GNU statement expressions in the
    # calling code (the fuzz build uses clang).
    target_compile_options(${target} PRIVATE -Wno-gnu-statement-expression)
  endif()
endfunction()
