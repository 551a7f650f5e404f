// settings.ini: any file gives settings inside their ranges, and what the
// program writes back reads in as the same settings.
#include "fuzz_support.h"
#include "settings.h"

#include <cstdlib>

namespace {

// True when every field checked here lies in its bound, such as scale 1 to 6, each volume 0 to 100
// and antialiasing 1 to 3; whatever the input file holds, read_settings must leave the settings
// inside these.
bool in_range(const settings& s) {
    return s.scale >= 1 && s.scale <= 6 && s.picture_shape >= 0 && s.picture_shape <= 4 && s.volume >= 0 &&
           s.volume <= 100 && s.music_volume >= 0 && s.music_volume <= 100 && s.effects_volume >= 0 &&
           s.effects_volume <= 100 && s.antialiasing >= 1 && s.antialiasing <= 3;
}

// Compares the fields that saving and reading again must carry over; a difference in any of them
// means the round trip fails.
bool same(const settings& a, const settings& b) {
    if (a.scale != b.scale || a.picture_shape != b.picture_shape || a.volume != b.volume ||
        a.music_volume != b.music_volume || a.effects_volume != b.effects_volume || a.antialiasing != b.antialiasing ||
        a.fullscreen != b.fullscreen || a.frame_timings != b.frame_timings || a.arcade_mode != b.arcade_mode ||
        a.background_filter != b.background_filter)
        return false;
    for (int p = 0; p < 2; p++) {
        const player_bindings &x = a.players[p], &y = b.players[p];
        if (x.keys != y.keys || x.pad_choice != y.pad_choice) return false;
        // Pad bindings are compared only from first_pad_action up, so entries below it take no
        // part in the check.
        for (int k = first_pad_action; k < player_action_count; k++)
            if (x.pad[k] != y.pad[k]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch_file("settings.ini");
    fuzz::write_file(path, data, size);
    // s and t start from identical defaults, so any difference found later comes from what was
    // read from the two files.
    settings s = default_settings(4, false);
    read_settings(s, path);
    if (!in_range(s)) std::abort();
    const std::string again = fuzz::scratch_file("settings_again.ini");
    // The settings just read are written out and read back into t; same() must then find no
    // difference, or the run aborts.
    save_settings(s, again);
    settings t = default_settings(4, false);
    read_settings(t, again);
    if (!same(s, t)) std::abort();
    return 0;
}
