/*
 * Replaces the global operator new and delete to count the heap bytes held by the debug library.
 * Allocate puts a header in front of each block, with a flag that says whether the library asked
 * for it, and keeps a current total and a peak; Release reads the same header to undo the count.
 * LocateLibraryCode must run first, because until then blocks are marked as not the library's. The
 * replaced forms belong together: the pointer handed out is not the one malloc gave, so only
 * Release can free it.
 */
#include "OwnMemory.h"

// Must stand before the include, because the OpenCL headers read it to choose what they declare.
#define CL_TARGET_OPENCL_VERSION 200
#include "NEBQuillonAPI.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace QuillonBench
{
namespace
{
// The library's code as a half-open range; an end of 0 means it has not been located.
std::atomic<std::uintptr_t> g_CodeFirst{0}, g_CodeEnd{0};
// Bytes the library holds now, and the most it has held since the last reset.
std::atomic<std::uint64_t> g_Own{0}, g_Peak{0};
// Set while this thread walks its stack, so that an allocation made by the walk itself does not
// start another.
thread_local bool t_InsideWalk = false;

// Blocks carry a header before the caller's bytes: where the allocation starts, its size, whose it is.
struct Header
{
    // What malloc returned. It is stored because the padding before the header depends on the
    // alignment, and free needs this address.
    void* pStart;
    std::size_t size;
    std::size_t bOwn;
    // Fills the header to 32 bytes. With 24, the bytes after it would lose the 16-byte alignment
    // that malloc gives on common 64-bit platforms.
    std::size_t padding;
};
static_assert(sizeof(Header) == 32);

constexpr std::size_t g_WalkFrom = 64 * 1024; // blocks this large are worth a walk of the stack

bool InLibrary(void* pCode)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pCode);
    return address >= g_CodeFirst.load(std::memory_order_relaxed) &&
           address < g_CodeEnd.load(std::memory_order_relaxed);
}

// Tries the cheap test first: the direct caller's address. Only a block of 65536 bytes or more
// from an outside caller is worth a stack walk; one of 4096 bytes is put down as not the library's
// at once.
bool IsLibrarys(void* pCaller, std::size_t size)
{
    if (g_CodeEnd.load(std::memory_order_relaxed) == 0)
    {
        return false;
    }
    if (InLibrary(pCaller))
    {
        return true;
    }
    if (size < g_WalkFrom || t_InsideWalk)
    {
        return false;
    }
    t_InsideWalk = true;
    void* frames[8];
    // The eight frames include this allocator's own, so fewer than eight belong to the code that
    // asked.
    const int count = backtrace(frames, 8);
    bool bOwn = false;
    for (int i = 0; i < count && !bOwn; ++i)
    {
        bOwn = InLibrary(frames[i]);
    }
    t_InsideWalk = false;
    return bOwn;
}

void* Allocate(std::size_t size, std::size_t alignment, void* pCaller, bool bThrow)
{
    alignment = alignment < alignof(Header) ? alignof(Header) : alignment;
    // The plain forms pass alignment 0, which becomes 8 on a 64-bit platform: (32 + 7) / 8 * 8 is
    // 32, so the caller's bytes follow the header directly.
    const std::size_t front = (sizeof(Header) + alignment - 1) / alignment * alignment;
    void* pStart = std::malloc(front + size);
    if (pStart == nullptr)
    {
        if (bThrow)
        {
            throw std::bad_alloc();
        }
        return nullptr;
    }
    char* pUser = static_cast<char*>(pStart) + front;
    // The header always ends where the caller's bytes begin, whatever the padding, so Release
    // finds it at a fixed distance.
    auto* pHeader = reinterpret_cast<Header*>(pUser - sizeof(Header));
    pHeader->pStart = pStart;
    pHeader->size = size;
    // Decided once and stored, so a block is subtracted exactly when it was added, even if the
    // code range is located in between.
    pHeader->bOwn = IsLibrarys(pCaller, size) ? 1 : 0;
    if (pHeader->bOwn != 0)
    {
        // fetch_add returns the old total; with 100 held and 50 asked for, now is 150.
        const std::uint64_t now = g_Own.fetch_add(size) + size;
        std::uint64_t peak = g_Peak.load();
        // A failed exchange reloads peak, so the loop ends once this total is stored or another
        // thread has stored one at least as high.
        while (now > peak && !g_Peak.compare_exchange_weak(peak, now))
        {
        }
    }
    return pUser;
}

void Release(void* pUser)
{
    if (pUser == nullptr)
    {
        return;
    }
    auto* pHeader = reinterpret_cast<Header*>(static_cast<char*>(pUser) - sizeof(Header));
    if (pHeader->bOwn != 0)
    {
        g_Own -= pHeader->size;
    }
    std::free(pHeader->pStart);
}

// Called for each loaded object: 0 moves on to the next, 1 ends the search.
int FindCode(dl_phdr_info* pInfo, std::size_t, void* pBase)
{
    if (reinterpret_cast<void*>(pInfo->dlpi_addr) != pBase)
    {
        return 0;
    }
    // These starting values let the first executable segment set both bounds. With no such segment
    // end stays 0, which reads as not located.
    std::uintptr_t first = UINTPTR_MAX, end = 0;
    for (int i = 0; i < pInfo->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = pInfo->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
        {
            // An object loaded at 0x7000 with code at 0x1000 of size 0x500 gives the range 0x8000
            // to 0x8500.
            const std::uintptr_t start = pInfo->dlpi_addr + segment.p_vaddr;
            first = start < first ? start : first;
            end = start + segment.p_memsz > end ? start + segment.p_memsz : end;
        }
    }
    g_CodeFirst = first;
    g_CodeEnd = end;
    return 1;
}
} // namespace

void LocateLibraryCode()
{
    Dl_info info{};
    // Any function of the library would do, as only its object's base is needed. On failure the
    // range stays empty and nothing is counted.
    if (dladdr(reinterpret_cast<void*>(&nebclDebugEnqueueNDRangeKernel), &info) == 0)
    {
        return;
    }
    // The first walk of the stack loads the unwinder, which allocates; let that happen now.
    void* frames[2];
    backtrace(frames, 2);
    dl_iterate_phdr(FindCode, info.dli_fbase);
}

std::uint64_t OwnBytesNow()
{
    return g_Own.load();
}

void ResetOwnPeak()
{
    g_Peak = g_Own.load();
}

std::uint64_t OwnPeakBytes()
{
    return g_Peak.load();
}

} // namespace QuillonBench

using QuillonBench::Allocate;
using QuillonBench::Release;

// NOLINTBEGIN(misc-new-delete-overloads)
void* operator new(std::size_t size)
{
    // The return address must be taken here, in the operator itself; inside Allocate it would
    // point to this operator instead of the code that asked for memory.
    return Allocate(size, 0, __builtin_return_address(0), true);
}
void* operator new[](std::size_t size)
{
    return Allocate(size, 0, __builtin_return_address(0), true);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, __builtin_return_address(0), false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, __builtin_return_address(0), false);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0), true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0), false);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
// The size given is not needed, since the header holds the one that was counted.
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
// NOLINTEND(misc-new-delete-overloads)
