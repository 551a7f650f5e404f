/*
 * Starts the recompiled game at start-up; if that fails, it shows the warning and sets
 * host.interp, after which restart_recompiler does nothing.
 */
#include "recompiler_hook.h"

#include "host_state.h"
#include "host_wiring.h"
#include "message_box.h"

void start_recompiler(host_state& host, const std::string& assets_dir)
{
    std::string warning;
    if (!rec::start_recompiled(*host.board, assets_dir, pc_play_style, &warning)) {
        show_message(SDL_MESSAGEBOX_WARNING, warning, true);  // the line is already on stderr
        host.interp = true;
    }
}

void restart_recompiler(host_state& host)
{
    if (!host.interp) rec::restart_recompiled(*host.board);
}
