// Fiber stacks and contexts; the switch itself is in fiber_switch.S.
#include "fiber.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QN_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ASAN_FIBERS 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QN_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QN_TSAN_FIBERS 1
#endif
#endif

#if QN_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if QN_TSAN_FIBERS
#include <sanitizer/tsan_interface.h>
#endif

namespace rec {

namespace {

std::size_t page_size()
{
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// The record rec_switch_context pops, lowest address first.
struct saved_context {
    std::uint32_t mxcsr;
    std::uint16_t x87_control;
    std::uint16_t padding;
    std::uint64_t r15, r14, r13, r12, rbx, rbp;
    std::uint64_t return_address;
};
static_assert(sizeof(saved_context) == 64);

#if QN_TSAN_FIBERS
// The thread sanitizer keeps a call stack and a clock per fiber and must be
// told which one runs. A fiber stack's own sits in a page of its mapping
// just above the stack; a switch to any other stack (the null one
// fiber_started gives) goes back to the thread's own fiber.
constexpr bool has_tsan_page = true;

void*& tsan_fiber_slot(const void* data, std::size_t size)
{
    return *reinterpret_cast<void**>(static_cast<std::uint8_t*>(const_cast<void*>(data)) + size);
}

thread_local void* tsan_thread_fiber = nullptr;
#else
constexpr bool has_tsan_page = false;
#endif

// The pages a mapping has besides the stack: the guard below it, and the
// thread sanitizer's page above.
std::size_t extra_bytes() { return page_size() * (has_tsan_page ? 2 : 1); }

// Frames abandoned on a stack (or on an earlier mapping at the same
// address) may have left poisoned shadow behind, or calls that never
// returned on the thread sanitizer's call stack of its fiber.
void forget_frames(void* data, std::size_t size)
{
#if QN_ASAN_FIBERS
    __asan_unpoison_memory_region(data, size);
#elif QN_TSAN_FIBERS
    void*& fiber = tsan_fiber_slot(data, size);
    if (fiber)
        __tsan_destroy_fiber(fiber);
    fiber = __tsan_create_fiber(0);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

bool fiber_stack::make(std::size_t size)
{
    if (m_data && m_size == size) {
        forget_frames(m_data, m_size);
        // Private anonymous pages read as zero again after this, and give
        // their memory back until touched.
        if (madvise(m_data, m_size, MADV_DONTNEED) == 0)
            return true;
    }
    release();
    const std::size_t guard = page_size();
    void* map = mmap(nullptr, size + extra_bytes(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        return false;
    m_map = static_cast<std::uint8_t*>(map);
    if (mprotect(m_map, guard, PROT_NONE) != 0) {
        munmap(map, size + extra_bytes());
        m_map = nullptr;
        return false;
    }
    m_data = m_map + guard;
    m_size = size;
    forget_frames(m_data, m_size);
    return true;
}

void fiber_stack::release()
{
#if QN_TSAN_FIBERS
    if (m_data)
        __tsan_destroy_fiber(tsan_fiber_slot(m_data, m_size));
#endif
    if (m_map)
        munmap(m_map, m_size + extra_bytes());
    m_map = m_data = nullptr;
    m_size = 0;
}

void make_context(void** out, void* stack, std::size_t size, void (*entry)(std::uintptr_t),
                  std::uintptr_t argument)
{
    const std::uintptr_t top = (reinterpret_cast<std::uintptr_t>(stack) + size) & ~std::uintptr_t(15);
    saved_context record{};
    record.mxcsr = 0x1F80;
    record.x87_control = 0x037F;
    record.r12 = reinterpret_cast<std::uintptr_t>(entry);
    record.r13 = argument;
    record.return_address = reinterpret_cast<std::uintptr_t>(&rec_fiber_trampoline);
    void* at = reinterpret_cast<void*>(top - sizeof record);
    std::memcpy(at, &record, sizeof record);
    *out = at;
}

void switch_context(void** save_to, void* const* load_from, const void* stack, std::size_t size)
{
#if QN_ASAN_FIBERS
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, stack, size);
    rec_switch_context(save_to, load_from);
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#elif QN_TSAN_FIBERS
    if (!tsan_thread_fiber)
        tsan_thread_fiber = __tsan_get_current_fiber(); // the first switch leaves the thread's stack
    __tsan_switch_to_fiber(stack ? tsan_fiber_slot(stack, size) : tsan_thread_fiber, 0);
    rec_switch_context(save_to, load_from);
#else
    (void)stack;
    (void)size;
    rec_switch_context(save_to, load_from);
#endif
}

void fiber_started(const void** from_stack, std::size_t* from_size)
{
#if QN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, from_stack, from_size);
#else
    *from_stack = nullptr;
    *from_size = 0;
#endif
}

} // namespace rec
