#include "message_box.h"

#include <cstdio>
#include <cstdlib>

bool message_boxes_allowed()
{
    return !std::getenv("QN_QUIT_AFTER") && !std::getenv("QN_HIDDEN");
}

bool show_message(SDL_MessageBoxFlags kind, const std::string& text, bool already_logged)
{
    if (!already_logged) std::fprintf(stderr, "%s\n", text.c_str());
    if (!message_boxes_allowed()) return false;
    return SDL_ShowSimpleMessageBox(kind, "Quorren", text.c_str(), nullptr);
}
