#pragma once

// Whether this test program is built with ThreadSanitizer: some tests only give the
// sanitizer something to watch and can find nothing without it.
namespace testenv
{
#if defined(__SANITIZE_THREAD__)
inline constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
inline constexpr bool underThreadSanitizer = true;
 #else
inline constexpr bool underThreadSanitizer = false;
 #endif
#else
inline constexpr bool underThreadSanitizer = false;
#endif
} // namespace testenv
