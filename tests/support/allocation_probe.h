// Replaces the global operator new of the test program that includes it, so
// a test can tell what a load allocated: the largest single block, the peak
// of live memory, how many blocks, and a countdown that makes one chosen
// allocation throw. Hostile headers must be refused before any buffer sized
// from them is allocated, and running out of memory anywhere in a load must
// give a failure. Include it from exactly one source file of a test program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TESS_LEAK_CHECKED)
#define TESS_LEAK_CHECKED 1
#endif
#ifdef TESS_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace support {

struct AllocationProbe {
    std::size_t largest = 0;
    std::size_t live = 0;
    std::size_t peak = 0;
    long allocations = 0;
    long failCountdown = 0;  // > 0: the allocation that brings it to 0 throws

    // Starts watching a new stretch of work: largest and peak count from here.
    void reset() {
        largest = 0;
        peak = live;
    }
};
inline AllocationProbe allocationProbe;

// Failures are injected on the thread that started the program only: the
// HEVC decoder under libheif decodes in worker threads of its own, where a
// failed allocation ends the process by that library's design whatever the
// caller does.
inline const std::thread::id kLoadingThread = std::this_thread::get_id();

// While one lives, LeakSanitizer (in the sanitizer build) does not count the
// blocks this thread allocates as leaks. For loads through a library that is
// not exception-safe when an allocation inside it fails: libheif and the HEVC
// decoder under it keep what they had allocated when std::bad_alloc passes
// through them. The load must still give 0; only the library's own blocks are
// let go, and a load that does not fail is leak-checked as any other.
class LibraryLeaksAllowed {
public:
    explicit LibraryLeaksAllowed(bool allowed) : allowed_(allowed) {
#ifdef TESS_LEAK_CHECKED
        if (allowed_) __lsan_disable();
#endif
    }
    ~LibraryLeaksAllowed() {
#ifdef TESS_LEAK_CHECKED
        if (allowed_) __lsan_enable();
#endif
    }
    LibraryLeaksAllowed(const LibraryLeaksAllowed&) = delete;
    LibraryLeaksAllowed& operator=(const LibraryLeaksAllowed&) = delete;

private:
    bool allowed_;
};

namespace detail {
// Every block carries its size in a 16-byte prefix (which keeps malloc's
// alignment), so delete knows what to give back.
inline constexpr std::size_t kPrefix = 16;

inline void* countedNew(std::size_t size) {
    AllocationProbe& probe = allocationProbe;
    if (probe.failCountdown > 0 && std::this_thread::get_id() == kLoadingThread && --probe.failCountdown == 0)
        throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    probe.largest = std::max(probe.largest, size);
    probe.live += size;
    probe.peak = std::max(probe.peak, probe.live);
    ++probe.allocations;
    return block + kPrefix;
}

inline void countedDelete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kPrefix;
    allocationProbe.live -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
}  // namespace detail

}  // namespace support

// GCC cannot see that these operator new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return support::detail::countedNew(size); }
void* operator new[](std::size_t size) { return support::detail::countedNew(size); }
void operator delete(void* pointer) noexcept { support::detail::countedDelete(pointer); }
void operator delete[](void* pointer) noexcept { support::detail::countedDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { support::detail::countedDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { support::detail::countedDelete(pointer); }
