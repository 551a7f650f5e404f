#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "input_names.h"
#include "save_files.h"

const std::array<const char*, player_action_count> player_action_names = {
    "up",          "down",       "left",       "right",     "guard",     "punch",
    "kick",        "guard_punch", "punch_kick", "guard_kick", "all_three", "start"};

namespace {

// Scancodes of the default keys, player 1 then player 2.
constexpr std::array<std::array<int, player_action_count>, 2> default_keys = {{
    {82, 81, 80, 79, 29, 27, 6, 0, 0, 0, 0, 30},
    {12, 14, 13, 15, 5, 17, 16, 0, 0, 0, 0, 31},
}};

constexpr std::array<int, player_action_count> default_pad = {-1, -1, -1, -1, 2, 0,
                                                               1,  3,  10, 9,  101, 6};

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
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return map;
    // A line longer than the buffer arrives in pieces, each parsed on its own.
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        char key[64];
        char value[160];
        if (std::sscanf(line, " %63[a-z0-9_] = %159[^\r\n]", key, value) == 2)
            map[key] = value;
    }
    std::fclose(f);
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
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    *value = static_cast<int>(v);
}

void read_player_bindings(const settings_map& map, player_bindings& bindings, int player)
{
    const std::string prefix = player == 0 ? "p1_" : "p2_";
    for (int a = 0; a < player_action_count; ++a) {
        auto key = map.find(prefix + "key_" + player_action_names[a]);
        if (key != map.end())
            bindings.keys[a] = key->second == "none" ? 0 : scancode_from_name(key->second.c_str());
        auto pad = map.find(prefix + "pad_" + player_action_names[a]);
        if (pad != map.end()) {
            if (pad->second == "lefttrigger")
                bindings.pad[a] = pad_left_trigger;
            else if (pad->second == "righttrigger")
                bindings.pad[a] = pad_right_trigger;
            else
                bindings.pad[a] = pad_button_from_string(pad->second.c_str());
        }
    }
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
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        report_save_failure(path, "can't write " + tmp + ": " + std::strerror(errno));
        return;
    }
    std::fprintf(f, "# Quorren settings (the in-game menu writes these)\n");
    std::fprintf(f,
                 "scale = %d\npicture_shape = %d\nfullscreen = %d\nframe_timings = %d\n"
                 "volume = %d\narcade_mode = %d\nbackground_filter = %d\nmusic_volume = %d\n"
                 "effects_volume = %d\nantialiasing = %d\n",
                 s.scale, s.picture_shape, s.fullscreen ? 1 : 0, s.frame_timings ? 1 : 0,
                 s.volume, s.arcade_mode ? 1 : 0, s.background_filter ? 1 : 0, s.music_volume,
                 s.effects_volume, s.antialiasing);
    for (int p = 0; p < 2; ++p) {
        const char* prefix = p == 0 ? "p1_" : "p2_";
        const player_bindings& b = s.players[p];
        std::fprintf(f, "%spad = %s\n", prefix, b.pad_choice.c_str());
        for (int a = 0; a < player_action_count; ++a)
            std::fprintf(f, "%skey_%s = %s\n", prefix, player_action_names[a],
                         b.keys[a] == 0 ? "none" : scancode_name(b.keys[a]));
        for (int a = first_pad_action; a < player_action_count; ++a)
            std::fprintf(f, "%spad_%s = %s\n", prefix, player_action_names[a],
                         pad_value_text(b.pad[a]));
    }
    // A write error seen before closing also counts: only a complete file replaces the old one.
    const bool write_failed = std::ferror(f) != 0;
    int err = write_failed ? errno : 0;
    if (std::fclose(f) != 0 && err == 0)
        err = errno;
    if (write_failed || err != 0) {
        std::remove(tmp.c_str());
        report_save_failure(path, err ? std::strerror(err) : "write error");
        return;
    }
    replace_with_tmp(path, tmp);
}
