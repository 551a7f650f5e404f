#pragma once
// The user's choices, kept in settings.ini in the data folder.

#include <array>
#include <map>
#include <string>

enum { player_action_count = 12 };

// Action order indexes both binding arrays.
extern const std::array<const char*, player_action_count> player_action_names;

struct player_bindings {
    std::array<int, player_action_count> keys{};  // SDL scancode, 0 = no key
    std::array<int, player_action_count> pad{};   // pad button, -1 none, 100/101 the triggers
    std::string pad_choice = "auto";               // "auto", "none" or a pad GUID
};

struct settings {
    int scale = 2;
    int picture_shape = 0;
    int volume = 100;
    int music_volume = 100;
    int effects_volume = 100;
    int antialiasing = 1;
    bool fullscreen = false;
    bool frame_timings = false;
    bool arcade_mode = false;
    bool background_filter = false;
    std::array<player_bindings, 2> players;
};

enum { pad_left_trigger = 100, pad_right_trigger = 101 };

// Pad slots before this one (the directions) are never used or written: the
// D-pad and the left stick drive them.
enum { first_pad_action = 4 };

player_bindings default_player_bindings(int player);

// Defaults for this machine: the scale follows the core count, and the
// SteamDeck environment variable picks the handheld's screen.
settings default_settings();
settings default_settings(int logical_cores, bool steam_deck);

using settings_map = std::map<std::string, std::string>;

// Parses settings.ini's lines into key/value pairs; the last line of a key wins.
settings_map read_settings_map(const std::string& path);

void read_setting_int(const settings_map& map, const std::string& key, int* value, int low,
                      int high);
void read_player_bindings(const settings_map& map, player_bindings& bindings, int player);

// Applies settings.ini over what the record holds; a missing file changes nothing.
void read_settings(settings& s, const std::string& path);

// Writes the whole file through path + ".tmp"; a failure leaves the old file.
void save_settings(const settings& s, const std::string& path);
