#pragma once

#include <cstddef>

// Counts heap allocations and frees made on the calling thread while armed. Linking any
// use of it into a test program replaces the global allocation functions of that program.
namespace allocation
{
bool countingAvailable();   // false in sanitizer builds, whose runtimes own malloc
void arm();
void disarm();
std::size_t count();        // allocations and frees seen while armed, on any thread
void resetCount();

struct ScopedCount
{
    ScopedCount() { arm(); }
    ~ScopedCount() { disarm(); }
};
} // namespace allocation
