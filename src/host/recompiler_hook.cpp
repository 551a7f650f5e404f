#include "recompiler_hook.h"

#include "host_state.h"

#ifdef QN_HAVE_REC
#include "host_wiring.h"
#endif

void start_recompiler(host_state& host, const std::string& assets_dir)
{
#ifdef QN_HAVE_REC
    std::string warning;
    if (!rec::start_recompiled(*host.board, assets_dir, pc_play_style, &warning)) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Quorren", warning.c_str(), nullptr);
        host.interp = true;
    }
#else
    (void)assets_dir;
    host.board->native_run = nullptr;
    host.interp = true;
#endif
}

void restart_recompiler(host_state& host)
{
#ifdef QN_HAVE_REC
    if (!host.interp) rec::restart_recompiled(*host.board);
#else
    (void)host;
#endif
}
