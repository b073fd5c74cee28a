#pragma once

#include <cstdio>
#include <cstdlib>

namespace stirwell::fuzz {

// A property of the parser under test; a violation aborts, so that libFuzzer
// keeps the input as a crash.
inline void check(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

} // namespace stirwell::fuzz
