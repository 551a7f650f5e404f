#pragma once

// Fibers: further stacks inside one thread, entered and left by an explicit
// switch. The switch keeps the callee-saved registers, MXCSR and the x87
// control word per context, and tells the address or thread sanitizer which
// stack is in use.

#include <cstddef>
#include <cstdint>

extern "C" {
void rec_switch_context(void** save_to, void* const* load_from);
void rec_fiber_trampoline();
}

namespace rec {

// Stack memory with one inaccessible guard page below it, so running off the
// bottom faults instead of overwriting other memory. Reserved, not committed:
// pages cost memory only once touched.
class fiber_stack {
public:
    fiber_stack() = default;
    ~fiber_stack() { release(); }
    fiber_stack(const fiber_stack&) = delete;
    fiber_stack& operator=(const fiber_stack&) = delete;

    // Makes the stack size bytes (a multiple of the page size) of zeros,
    // reusing the mapping when it already has that size. False when the
    // system refuses the memory.
    bool make(std::size_t size);
    void release();

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_data == nullptr; }

private:
    std::uint8_t* m_map = nullptr; // guard page first
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// Builds a context at the top of the stack that, when switched to, calls
// entry(argument) with a fresh MXCSR (0x1F80) and x87 control word (0x037F).
// entry must never return.
void make_context(void** out, void* stack, std::size_t size, void (*entry)(std::uintptr_t),
                  std::uintptr_t argument);

// Saves the running context into *save_to and resumes *load_from, whose
// stack is [stack, stack + size); returns when something switches back.
// The first thing a new context's entry does is call fiber_started.
void switch_context(void** save_to, void* const* load_from, const void* stack, std::size_t size);

// Completes the switch into a new context; gives the stack that was left.
void fiber_started(const void** from_stack, std::size_t* from_size);

} // namespace rec
