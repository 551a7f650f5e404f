// Fiber contexts: switches keep callee-saved registers and floating-point
// control per context, new contexts start aligned with default control
// words, stacks hold deep recursion and fault at their guard page.
#include "fiber.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <xmmintrin.h>

namespace {

// Stack-pointer slots for switch_context: to_fiber passes main_sp first and fiber_sp second,
// to_main passes them the other way round, and make_context fills fiber_sp before the first
// switch.
void* main_sp;
void* fiber_sp;
rec::fiber_stack* current_stack;
// Each fiber entry fills these through fiber_started, and to_main passes them as the bounds of the
// stack it returns to, so every entry calls fiber_started before its first to_main.
const void* main_stack;
std::size_t main_stack_size;

void to_fiber()
{
    rec::switch_context(&main_sp, &fiber_sp, current_stack->data(), current_stack->size());
}

void to_main()
{
    rec::switch_context(&fiber_sp, &main_sp, main_stack, main_stack_size);
}

void start_fiber(rec::fiber_stack& stack, std::size_t size, void (*entry)(std::uintptr_t), std::uintptr_t arg)
{
    // Only prepares the context; nothing runs on the fiber until the next to_fiber.
    ASSERT_TRUE(stack.make(size));
    current_stack = &stack;
    rec::make_context(&fiber_sp, stack.data(), stack.size(), entry, arg);
}

// Entry functions never return; once done they bounce straight back to main on every later switch.
[[noreturn]] void park()
{
    for (;;)
        to_main();
}

// Six values live across every switch on both sides, so an optimised build
// keeps them in callee-saved registers.
constexpr int switch_rounds = 1000000;
std::uint64_t fiber_result;

[[gnu::noinline]] void mix_on_fiber(std::uintptr_t seed)
{
    rec::fiber_started(&main_stack, &main_stack_size);
    std::uint64_t a = seed, b = seed * 3, c = seed ^ 0x55, d = seed + 7, e = ~seed, f = seed << 3;
    // Each round starts with a switch to main, so main needs switch_rounds + 1 switches. With one
    // round: the first to_fiber starts the fiber, which switches back at once; the second runs
    // round 0, writes fiber_result and parks.
    for (int i = 0; i < switch_rounds; i++) {
        to_main();
        a += b;
        b ^= c + 1;
        c += d * 3;
        d -= e;
        e += f ^ a;
        f = f * 5 + 1;
    }
    fiber_result = a ^ b ^ c ^ d ^ e ^ f;
    park();
}

// The same mixing with no switches, so fiber_result matches only if the fiber's six values
// survived every switch.
std::uint64_t mix_reference(std::uint64_t seed, int rounds)
{
    std::uint64_t a = seed, b = seed * 3, c = seed ^ 0x55, d = seed + 7, e = ~seed, f = seed << 3;
    for (int i = 0; i < rounds; i++) {
        a += b;
        b ^= c + 1;
        c += d * 3;
        d -= e;
        e += f ^ a;
        f = f * 5 + 1;
    }
    return a ^ b ^ c ^ d ^ e ^ f;
}

TEST(fiber_switch, a_million_switches_keep_callee_saved_values)
{
    rec::fiber_stack stack;
    start_fiber(stack, 1 << 20, mix_on_fiber, 0x1234);
    std::uint64_t a = 11, b = 22, c = 33, d = 44, e = 55, f = 66;
    for (int i = 0; i <= switch_rounds; i++) {
        to_fiber();
        a = a * 7 + b;
        b += c ^ d;
        c -= e;
        d ^= f + a;
        e += 13;
        f = f * 3 + 1;
    }
    // A switch-free replay of main's loop, with the same switch_rounds + 1 rounds.
    std::uint64_t a2 = 11, b2 = 22, c2 = 33, d2 = 44, e2 = 55, f2 = 66;
    for (int i = 0; i <= switch_rounds; i++) {
        a2 = a2 * 7 + b2;
        b2 += c2 ^ d2;
        c2 -= e2;
        d2 ^= f2 + a2;
        e2 += 13;
        f2 = f2 * 3 + 1;
    }
    EXPECT_EQ(a ^ b ^ c ^ d ^ e ^ f, a2 ^ b2 ^ c2 ^ d2 ^ e2 ^ f2);
    EXPECT_EQ(fiber_result, mix_reference(0x1234, switch_rounds));
}

// Filled on the fiber and read by main after switching back.
struct control_t {
    unsigned mxcsr;
    std::uint16_t x87;
    std::uintptr_t frame;
    int round_after_switch;
};
control_t seen;

std::uint16_t x87_control()
{
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void control_on_fiber(std::uintptr_t)
{
    rec::fiber_started(&main_stack, &main_stack_size);
    // The defaults checked below: MXCSR 0x1F80 (all exceptions masked, round to nearest) and x87
    // control word 0x037F.
    seen.mxcsr = _mm_getcsr();
    seen.x87 = x87_control();
    seen.frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // Changed here so main can check that its own FE_UPWARD survives the switch back.
    std::fesetround(FE_TOWARDZERO);
    to_main();
    seen.round_after_switch = std::fegetround();
    park();
}

TEST(fiber_switch, each_context_keeps_its_own_floating_point_control)
{
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    rec::fiber_stack stack;
    start_fiber(stack, 1 << 20, control_on_fiber, 0);
    to_fiber();
    // The new context began with the defaults, not the creator's rounding.
    EXPECT_EQ(seen.mxcsr & 0xFFC0u, 0x1F80u);
    EXPECT_EQ(seen.x87, 0x037F);
    EXPECT_EQ(seen.frame % 16, 0u);
    // The fiber's round-toward-zero stayed on the fiber.
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // MXCSR bits 13 and 14 hold the SSE rounding mode; 0x4000 means round up.
    EXPECT_EQ(_mm_getcsr() & 0x6000u, 0x4000u);
    // Resumes the fiber after its to_main; it records its rounding mode and parks.
    to_fiber();
    EXPECT_EQ(seen.round_after_switch, FE_TOWARDZERO);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(saved);
}

// The thread sanitizer keeps each fiber's calls on a list of 64K entries and
// writes past its end beyond that; the deep recursion stays off that list.
// (Clang's plain no_sanitize attribute would still list the calls.)
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QN_UNTRACKED_CALLS [[clang::disable_sanitizer_instrumentation]]
#endif
#elif defined(__SANITIZE_THREAD__)
#define QN_UNTRACKED_CALLS __attribute__((no_sanitize_thread))
#endif
#ifndef QN_UNTRACKED_CALLS
#define QN_UNTRACKED_CALLS
#endif

[[gnu::noinline]] QN_UNTRACKED_CALLS std::uint64_t recurse(int depth)
{
    // Volatile keeps every store and load, so each level really holds its 256 bytes.
    volatile std::uint8_t frame[256];
    frame[depth & 255] = std::uint8_t(depth);
    if (depth == 0)
        return frame[0];
    // The addition after the call rules out a tail call, so the frames pile up. Depth 2 gives
    // frame[2] = 2 plus recurse(1) = 1, total 3.
    return recurse(depth - 1) + frame[depth & 255];
}

std::uint64_t recursion_result;

void recurse_on_fiber(std::uintptr_t depth)
{
    rec::fiber_started(&main_stack, &main_stack_size);
    recursion_result = recurse(int(depth));
    park();
}

TEST(fiber_switch, deep_recursion_on_the_full_size_stack)
{
    rec::fiber_stack stack;
    // A 0x10000000-byte stack, 256 MiB, is far more than these frames need.
    constexpr int depth = 150000; // well over 40 MB of frames
    start_fiber(stack, 0x10000000, recurse_on_fiber, depth);
    to_fiber();
    std::uint64_t want = 0;
    // Mirrors recurse: the low byte of each depth from 1 up; depth 0 adds 0.
    for (int d = 1; d <= depth; d++)
        want += std::uint8_t(d);
    EXPECT_EQ(recursion_result, want);
}

TEST(fiber_switch, a_remade_stack_is_the_same_memory_and_zero)
{
    rec::fiber_stack stack;
    ASSERT_TRUE(stack.make(1 << 20));
    std::uint8_t* first = stack.data();
    first[100] = 7;
    first[(1 << 20) - 1] = 9;
    ASSERT_TRUE(stack.make(1 << 20));
    EXPECT_EQ(stack.data(), first);
    EXPECT_EQ(first[100], 0);
    EXPECT_EQ(first[(1 << 20) - 1], 0);
}

// Volatile, so the compiler cannot prove the recursion endless or make it a loop; n runs out of
// stack long before reaching it.
volatile std::uint64_t never = ~0ull;

[[gnu::noinline]] std::uint64_t endless(std::uint64_t n)
{
    if (n == never)
        return 0;
    volatile std::uint8_t frame[512];
    frame[n & 511] = 1;
    return endless(n + 1) + frame[n & 511];
}

void overflow_on_fiber(std::uintptr_t)
{
    rec::fiber_started(&main_stack, &main_stack_size);
    recursion_result = endless(0);
    park();
}

TEST(fiber_switch, running_off_the_stack_faults_at_the_guard_page)
{
    // Threadsafe style re-runs the test binary for just this test instead of forking from here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty pattern accepts any output; only that the child dies counts. With 512-byte frames,
    // the 64 KiB stack runs out after about 128 levels.
    EXPECT_DEATH(
        {
            rec::fiber_stack stack;
            start_fiber(stack, 1 << 16, overflow_on_fiber, 0);
            to_fiber();
        },
        "");
}

} // namespace
