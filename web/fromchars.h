// fromchars: the floating-point std::from_chars that the C++ library of
// Debian's emscripten (3.1.x) lacks, forced into the web build's compiles
// (cmake/web.cmake). The core calls it only on text it has checked to be
// digits with at most one point, so the C library's correctly rounded
// strtod gives the same double; a result beyond the range of a double
// (infinity, or zero from nonzero digits) is result_out_of_range with the
// value left alone, as the native library has it.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format fmt) {
    (void)fmt;
    char small[128];
    const size_t n = (size_t)(last - first);
    char* buf = n < sizeof small ? small : static_cast<char*>(std::malloc(n + 1));
    if (!buf) return {first, errc::not_enough_memory};
    std::memcpy(buf, first, n);
    buf[n] = 0;
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    bool nonzero = false;
    for (const char* p = buf; p < end; ++p) nonzero |= *p >= '1' && *p <= '9';
    const from_chars_result r{first + (end - buf), end == buf ? errc::invalid_argument
                                                   : std::isinf(v) || (v == 0 && nonzero)
                                                       ? errc::result_out_of_range
                                                       : errc{}};
    if (buf != small) std::free(buf);
    if (r.ec == errc{}) value = v;
    return r;
}
}  // namespace std
#endif
