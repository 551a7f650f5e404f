/*
 * Loads and stores the user's choices as lines of "key = value" text. read_settings_map turns the
 * file into a map, read_setting_int clamps each number into its range, and read_player_bindings
 * turns key and pad names into codes. read_settings applies all of these over a record that
 * already holds values, so a key the file lacks keeps its earlier value. save_settings builds the
 * whole text in memory with append_format and hands it to save_file_atomically in one piece; the
 * key names it writes must stay the ones the readers look up, or saved choices are lost on the
 * next start.
 */
#include "settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "input_file.h"
#include "input_names.h"
#include "kept_keys.h"
#include "save_files.h"

// These names are the suffixes of the p1_key_, p2_key_, p1_pad_ and p2_pad_ keys, so renaming one
// orphans lines already saved under the old name.
const std::array<const char*, player_action_count> player_action_names = {
    "up",          "down",       "left",       "right",     "guard",     "punch",
    "kick",        "guard_punch", "punch_kick", "guard_kick", "all_three", "start"};

namespace {

// Scancodes of the default keys, player 1 then player 2.
constexpr std::array<std::array<int, player_action_count>, 2> default_keys = {{
    {82, 81, 80, 79, 29, 27, 6, 0, 0, 0, 0, 30},
    {12, 14, 13, 15, 5, 17, 16, 0, 0, 0, 0, 31},
}};

// The four direction slots hold -1 since they are never read or written; 101 is pad_right_trigger.
constexpr std::array<int, player_action_count> default_pad = {-1, -1, -1, -1, 2, 0,
                                                               1,  3,  10, 9,  101, 6};

// Spells a pad binding the way read_player_bindings parses it back: the triggers by their own
// words, other buttons through pad_string_for_button, and a button with no name as none.
const char* pad_value_text(int button)
{
    if (button == -1)
        return "none";
    if (button == pad_left_trigger)
        return "lefttrigger";
    if (button == pad_right_trigger)
        return "righttrigger";
    const char* name = pad_string_for_button(button);
    return name ? name : "none";
}

// Formats in two passes: the first vsnprintf only measures and the second writes into the grown
// string, so the list is copied beforehand because the first pass uses args up. The extra byte
// takes the NUL that vsnprintf always writes and is trimmed off: appending "%d" of 42 resizes to
// at + 3, writes "42\0", then shrinks to at + 2. A result of zero or an error appends nothing.
__attribute__((format(printf, 2, 3))) void append_format(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t at = text.size();
        text.resize(at + std::size_t(n) + 1);
        std::vsnprintf(text.data() + at, std::size_t(n) + 1, format, again);
        text.resize(at + std::size_t(n));
    }
    va_end(again);
}

}  // namespace

player_bindings default_player_bindings(int player)
{
    player_bindings b;
    b.keys = default_keys[player == 0 ? 0 : 1];
    b.pad = default_pad;
    b.pad_choice = "auto";
    return b;
}

settings default_settings(int logical_cores, bool steam_deck)
{
    settings s;
    // E.g. 4 cores give 2, 6 give 3, 12 give 4.
    s.scale = logical_cores <= 4 ? 2 : logical_cores <= 8 ? 3 : 4;
    if (steam_deck) {
        s.scale = 2;
        s.picture_shape = 2;  // 16:10
        s.fullscreen = true;
    }
    s.players = {default_player_bindings(0), default_player_bindings(1)};
    return s;
}

settings default_settings()
{
    return default_settings(logical_cpu_cores(), std::getenv("SteamDeck") != nullptr);
}

settings_map read_settings_map(const std::string& path)
{
    settings_map map;
    const input_file_t in = open_input_file(path);
    if (!in) {
        if (!in.absent)
            std::fprintf(stderr, "couldn't read %s: %s; the settings stay at their defaults\n", path.c_str(),
                         in.why_not.c_str());
        return map;
    }
    // A line longer than the buffer arrives in pieces, each parsed on its own.
    char line[256];
    while (std::fgets(line, sizeof line, in.get())) {
        char key[64];
        char value[160];
        // The pattern skips blanks at the start and around '=', takes a key of lowercase letters,
        // digits and '_', and the value up to the line end without '\r', so CRLF files read the
        // same. Lines starting with '#', blank lines and a key with nothing after '=' don't match
        // and are skipped; trailing spaces stay in the value.
        if (std::sscanf(line, " %63[a-z0-9_] = %159[^\r\n]", key, value) == 2)
            map[key] = value;
    }
    return map;
}

void read_setting_int(const settings_map& map, const std::string& key, int* value, int low,
                      int high)
{
    auto it = map.find(key);
    if (it == map.end())
        return;
    // strtol saturates out-of-range text instead of overflowing; no digits gives 0.
    long v = std::strtol(it->second.c_str(), nullptr, 10);
    // Clamped while still a long, so the narrowing below always fits: "250" for volume gives 100,
    // and "abc" gives 0 and then low.
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    *value = static_cast<int>(v);
}

void read_player_bindings(const settings_map& map, player_bindings& bindings, int player)
{
    const std::string prefix = player == 0 ? "p1_" : "p2_";
    // A typo would leave a control silently unbound, and a kept key silently
    // doing two things: either is said, and the binding is taken as read.
    const auto warn = [](const std::string& key, const std::string& value, const char* what) {
        std::fprintf(stderr, "settings.ini: %s = %s %s\n", key.c_str(), value.c_str(), what);
    };
    for (int a = 0; a < player_action_count; ++a) {
        auto key = map.find(prefix + "key_" + player_action_names[a]);
        if (key != map.end()) {
            // "none" is matched before the lookup, so a 0 after it means the name wasn't
            // recognised; either warning leaves the binding as read.
            bindings.keys[a] = key->second == "none" ? 0 : scancode_from_name(key->second.c_str());
            if (key->second != "none" && bindings.keys[a] == 0)
                warn(key->first, key->second, "names no key; that control has none now");
            else if (key_kept_by_program(bindings.keys[a]))
                warn(key->first, key->second,
                     "is a key the program keeps for itself (Esc, P, Tab, F2, F3, F5, F6, F9, F11, F12, 5, 6 "
                     "and 9); pick another in the menu's Controls");
        }
        auto pad = map.find(prefix + "pad_" + player_action_names[a]);
        if (pad != map.end()) {
            if (pad->second == "lefttrigger")
                bindings.pad[a] = pad_left_trigger;
            else if (pad->second == "righttrigger")
                bindings.pad[a] = pad_right_trigger;
            else
                bindings.pad[a] = pad_button_from_string(pad->second.c_str());
            // -1 here means the name wasn't known, and the control is left with no button.
            if (pad->second != "none" && bindings.pad[a] == -1)
                warn(pad->first, pad->second, "names no pad button; that control has none now");
        }
    }
    // Taken as written, with no check of its form.
    auto choice = map.find(prefix + "pad");
    if (choice != map.end())
        bindings.pad_choice = choice->second;
}

void read_settings(settings& s, const std::string& path)
{
    const settings_map map = read_settings_map(path);
    read_setting_int(map, "scale", &s.scale, 1, 6);
    read_setting_int(map, "picture_shape", &s.picture_shape, 0, 4);
    read_setting_int(map, "volume", &s.volume, 0, 100);
    read_setting_int(map, "antialiasing", &s.antialiasing, 1, 3);
    read_setting_int(map, "music_volume", &s.music_volume, 0, 100);
    read_setting_int(map, "effects_volume", &s.effects_volume, 0, 100);
    // Each flag is read as a number clamped to 0..1, starting from its current value so a missing
    // key leaves it alone: "2" sets it, "-3" clears it.
    const std::pair<const char*, bool*> flags[] = {
        {"fullscreen", &s.fullscreen},
        {"frame_timings", &s.frame_timings},
        {"arcade_mode", &s.arcade_mode},
        {"background_filter", &s.background_filter},
    };
    for (const auto& [key, flag] : flags) {
        int v = *flag ? 1 : 0;
        read_setting_int(map, key, &v, 0, 1);
        *flag = v != 0;
    }
    read_player_bindings(map, s.players[0], 0);
    read_player_bindings(map, s.players[1], 1);
}

void save_settings(const settings& s, const std::string& path)
{
    // This first line starts with '#', which the reader's key pattern can't match, so reading
    // skips it.
    std::string text = "# Quorren settings (the in-game menu writes these)\n";
    append_format(text,
                  "scale = %d\npicture_shape = %d\nfullscreen = %d\nframe_timings = %d\n"
                  "volume = %d\narcade_mode = %d\nbackground_filter = %d\nmusic_volume = %d\n"
                  "effects_volume = %d\nantialiasing = %d\n",
                  s.scale, s.picture_shape, s.fullscreen ? 1 : 0, s.frame_timings ? 1 : 0, s.volume,
                  s.arcade_mode ? 1 : 0, s.background_filter ? 1 : 0, s.music_volume, s.effects_volume,
                  s.antialiasing);
    // Keys are written for every action but pad slots only from first_pad_action on; line order
    // doesn't matter to the reader, which looks each key up in a map.
    for (int p = 0; p < 2; ++p) {
        const char* prefix = p == 0 ? "p1_" : "p2_";
        const player_bindings& b = s.players[p];
        append_format(text, "%spad = %s\n", prefix, b.pad_choice.c_str());
        for (int a = 0; a < player_action_count; ++a)
            append_format(text, "%skey_%s = %s\n", prefix, player_action_names[a],
                          b.keys[a] == 0 ? "none" : scancode_name(b.keys[a]));
        for (int a = first_pad_action; a < player_action_count; ++a)
            append_format(text, "%spad_%s = %s\n", prefix, player_action_names[a], pad_value_text(b.pad[a]));
    }
    // The same way as the save images: only a complete file, flushed, replaces the old one.
    save_file_atomically(path, text.data(), text.size());
}
