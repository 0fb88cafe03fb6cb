/*
 * Replaces the C allocation functions with ones that note the call and then forward to glibc's own
 * __libc_ entry points, so a test can count heap calls made while armed. Arming is per thread,
 * through a thread_local flag, but every armed thread adds to one shared atomic total that count()
 * reads and resetCount() clears. Sanitizer builds get stubs that report counting as unavailable
 * and always return zero.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)

namespace allocation
{
bool countingAvailable() { return false; }
void arm() {}
void disarm() {}
std::size_t count() { return 0; }
void resetCount() {}
} // namespace allocation

#else

namespace
{
// Per thread: arming one thread leaves allocations on other threads uncounted, and a new thread
// starts disarmed.
thread_local bool armedHere = false;
std::atomic<std::size_t> seen { 0 };

inline void note() noexcept
{
    if (armedHere)
        seen.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// glibc's own entry points; ours count and forward. operator new and delete reach these
// too, so every C and C++ allocation is seen.
extern "C"
{
void* __libc_malloc (std::size_t);
void __libc_free (void*);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void free (void* pointer)
{
    // Freeing a null pointer is not counted, so one malloc and its matching free count as two.
    if (pointer != nullptr)
        note();
    __libc_free (pointer);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    // A realloc counts once, whatever it does to the block.
    note();
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    note();
    *out = __libc_memalign (alignment, size);
    // Failure is reported through the return value: ENOMEM when glibc gave null, 0 otherwise.
    return *out != nullptr ? 0 : ENOMEM;
}
}

namespace allocation
{
bool countingAvailable() { return true; }
void arm() { armedHere = true; }
void disarm() { armedHere = false; }
std::size_t count() { return seen.load(); }
void resetCount() { seen.store (0); }
} // namespace allocation

#endif
