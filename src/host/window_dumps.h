#pragma once
// The window as presented, read back for the automation switches: the dump at
// the last pass of QN_QUIT_AFTER, and QN_INPUT_DUMPS, which keeps the windows
// presented around the first change of the input bytes (for tests that count
// the pictures between a key and its effect).
#include <cstdint>
#include <string>
#include <vector>

struct host_state;

struct window_pixels_t {
    int width = 0, height = 0;
    std::vector<uint32_t> xrgb;  // row-major 0x00RRGGBB
};

// The frame drawn for the next present, with the logical presentation off
// (the whole window); false when SDL can't read or convert it.
bool read_back_window(host_state& host, window_pixels_t& out);

// read_back_window into a PNG; a failure writes nothing.
void dump_window(host_state& host, const char* path);

// QN_INPUT_DUMPS=N: every present is read back until, at the first frame
// whose input bytes differ from the frame before, the two presents before it
// and the N from that frame's pass on are written to
// build/input_dump_0.png ... build/input_dump_<N + 1>.png, each announced on
// the error stream as "input dump K: present P frame F inputs SS AA BB"
// (present = the pass that presented it, frame = the board's frame count,
// inputs = the last frame's three bytes as the board reads them, all at the
// present: where pictures are presented a pass late, the first present after
// the change still shows the picture drawn before it).
class input_dumps {
public:
    explicit input_dumps(int after) : m_after(after > 0 ? after : 0) {}

    // After each frame's input bytes are built (before the frame runs).
    void frame_inputs(const uint8_t inputs[3]);
    // Before each present.
    void presenting(host_state& host, int present);

private:
    struct kept_t {
        window_pixels_t window;
        int present = 0;
        uint64_t frame = 0;
        uint8_t inputs[3] = {};
    };
    void write(const kept_t& k);

    int m_after;
    bool m_have_inputs = false;
    uint8_t m_inputs[3] = {};
    bool m_changed = false;
    int m_written = 0;
    std::vector<kept_t> m_before;  // the last two presents before the change
};
