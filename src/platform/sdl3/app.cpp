// Start-up, errors, paths, processor count and clocks.
#include "bridge.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace qn_sdl3 {

namespace {

const auto clock_start = std::chrono::steady_clock::now();

struct flag_pair {
    SDL_InitFlags ours;
    Uint32 sdl2;
};
constexpr flag_pair init_flags[] = {
    {SDL_INIT_AUDIO, bridge::sdl2_init_audio},
    {SDL_INIT_VIDEO, bridge::sdl2_init_video},
    {SDL_INIT_JOYSTICK, bridge::sdl2_init_joystick},
    {SDL_INIT_GAMEPAD, bridge::sdl2_init_gamecontroller},
    {SDL_INIT_EVENTS, bridge::sdl2_init_events},
};

Uint32 to_sdl2_flags(SDL_InitFlags flags)
{
    Uint32 out = 0;
    for (const flag_pair& f : init_flags)
        if (flags & f.ours) out |= f.sdl2;
    return out;
}

SDL_InitFlags from_sdl2_flags(Uint32 flags)
{
    SDL_InitFlags out = 0;
    for (const flag_pair& f : init_flags)
        if (flags & f.sdl2) out |= f.ours;
    return out;
}

} // namespace

bool SDL_InitSubSystem(SDL_InitFlags flags)
{
    // Gamepad buttons go by position, as in SDL3, not by the printed label.
    ::SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (!bridge::ok(::SDL_InitSubSystem(to_sdl2_flags(flags)))) return false;
    // SDL2 starts text input with the video; SDL3 leaves it off until asked.
    if (flags & SDL_INIT_VIDEO) ::SDL_StopTextInput();
    return true;
}

bool SDL_Init(SDL_InitFlags flags) { return SDL_InitSubSystem(flags); }

void SDL_QuitSubSystem(SDL_InitFlags flags)
{
    if (flags & SDL_INIT_AUDIO) bridge::destroy_all_audio_streams();
    if (flags & SDL_INIT_VIDEO) bridge::destroy_all_windows();
    ::SDL_QuitSubSystem(to_sdl2_flags(flags));
}

SDL_InitFlags SDL_WasInit(SDL_InitFlags flags)
{
    // SDL2 answers for every subsystem when asked with 0.
    return from_sdl2_flags(::SDL_WasInit(to_sdl2_flags(flags))) & (flags ? flags : ~0u);
}

void SDL_Quit()
{
    bridge::destroy_all_audio_streams();
    bridge::destroy_all_windows();
    bridge::forget_pushed_events();
    ::SDL_Quit();
}

const char* SDL_GetError() { return ::SDL_GetError(); }

bool SDL_SetError(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    ::SDL_SetError("%s", text);
    return false;
}

bool SDL_ClearError()
{
    ::SDL_ClearError();
    return true;
}

void SDL_free(void* memory) { ::SDL_free(memory); }

const char* SDL_GetBasePath()
{
    // SDL2 hands out a fresh copy each time; ours is kept for the whole run.
    static std::string cached;
    if (cached.empty()) {
        char* path = ::SDL_GetBasePath();
        if (!path) return nullptr;
        cached = path;
        ::SDL_free(path);
    }
    return cached.c_str();
}

char* SDL_GetPrefPath(const char* org, const char* app)
{
    return ::SDL_GetPrefPath(org ? org : "", app);
}

// Only the cores this process may run on count (taskset, a container's
// cpuset): the defaults that follow from the count are for what it gets.
int SDL_GetNumLogicalCPUCores()
{
    const int all = ::SDL_GetCPUCount();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return all;
    return std::min(all, CPU_COUNT(&allowed));
}

Uint64 SDL_GetTicksNS()
{
    return Uint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - clock_start)
                      .count());
}

Uint64 SDL_GetTicks() { return SDL_GetTicksNS() / 1000000u; }

void SDL_DelayNS(Uint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

void SDL_Delay(Uint32 ms) { SDL_DelayNS(Uint64(ms) * 1000000u); }

int SDL_RunApp(int argc, char* argv[], SDL_main_func main_function, void* reserved)
{
    (void)reserved;
    if (argv) return main_function(argc, argv);

    // No command line given: take the process's own.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        const size_t stop = end == std::string::npos ? all.size() : end;
        words.emplace_back(all, at, stop - at);
        at = stop + 1;
    }
    if (words.empty()) words.emplace_back("quorren");
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    return main_function(int(words.size()), args.data());
}

} // namespace qn_sdl3
