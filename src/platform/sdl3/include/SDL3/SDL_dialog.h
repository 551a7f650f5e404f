// Message boxes and the open-file dialog.
#pragma once

#include "SDL3/SDL_video.h"

namespace qn_sdl3 {

typedef Uint32 SDL_MessageBoxFlags;
inline constexpr SDL_MessageBoxFlags SDL_MESSAGEBOX_ERROR = 0x10;
inline constexpr SDL_MessageBoxFlags SDL_MESSAGEBOX_WARNING = 0x20;
inline constexpr SDL_MessageBoxFlags SDL_MESSAGEBOX_INFORMATION = 0x40;

// Blocks until the box is closed; false when it could not be shown.
bool SDL_ShowSimpleMessageBox(SDL_MessageBoxFlags flags, const char* title, const char* message,
                              SDL_Window* window);

struct SDL_DialogFileFilter {
    const char* name;
    const char* pattern; // extensions without dots, separated by ';', or "*"
};

// filelist: the chosen paths, null-terminated (empty when the user cancelled), or
// null on failure, SDL_GetError() then saying why ("no picker" when none is
// installed). filter: the chosen filter's index, or -1 when not known.
typedef void (*SDL_DialogFileCallback)(void* userdata, const char* const* filelist, int filter);

// Returns at once; the callback runs later, possibly on another thread, or
// before this returns. The filters and the location are copied.
void SDL_ShowOpenFileDialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                            const SDL_DialogFileFilter* filters, int nfilters,
                            const char* default_location, bool allow_many);

// Not in SDL3, which finds out only by trying: whether SDL_ShowOpenFileDialog
// has a picker to start here, so a caller can say there is none before it
// promises a choice.
bool qn_file_dialog_available();

// Not in SDL3 either: closes every open-file dialog still open or on its way
// (a program that is quitting must not leave one on screen). Each one's
// callback then reports a cancel, an empty list. Later dialogs are not
// affected. Safe to call again and from any thread.
void qn_close_file_dialogs();

} // namespace qn_sdl3
