/*
 * Answers whether a scancode is one of the thirteen keys the program keeps, by a linear search of
 * a fixed list.
 */
#include "kept_keys.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kept_keys[] = {
    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P,   SDL_SCANCODE_TAB, SDL_SCANCODE_F3, SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,     SDL_SCANCODE_F9,  SDL_SCANCODE_F11, SDL_SCANCODE_F12, SDL_SCANCODE_5,
    SDL_SCANCODE_6,      SDL_SCANCODE_F2,  SDL_SCANCODE_9,
};

}  // namespace

bool key_kept_by_program(int scancode)
{
    // Any scancode not in the list, negative ones included, gives false.
    return std::find(std::begin(kept_keys), std::end(kept_keys), scancode) != std::end(kept_keys);
}
