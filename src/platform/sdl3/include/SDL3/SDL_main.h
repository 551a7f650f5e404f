// Include in exactly one source file: it supplies the process entry, which hands
// the command line to the program's SDL_main through SDL_RunApp.
#pragma once

#include "SDL3/SDL.h"

int SDL_main(int argc, char* argv[]);

#ifndef SDL_MAIN_HANDLED
int main(int argc, char* argv[])
{
    return qn_sdl3::SDL_RunApp(argc, argv, SDL_main, nullptr);
}
#endif
