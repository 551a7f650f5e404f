// The program in a real X window (on an Xvfb of its own) at scale 2, where
// motion smoothing draws in-between pictures: a key pressed with the
// automation tools changes the picture within three presented pictures.
// QN_INPUT_DUMPS has the program write the windows it presented just before
// the first frame that read the key and the ones from that frame's pass on,
// each with its present's number, so the pictures are counted as presented.
#include "png_read.h"
#include "synth_scene.h"
#include "x_window_run.h"

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int dumps_after = 3;  // presents from the first frame with the key
constexpr int dumps = 2 + dumps_after;

struct dump_t {
    int present = 0;
    unsigned long long frame = 0;
    unsigned inputs[3] = {};
    picture_t window;
};

// Native picture positions (columns from the 496-wide picture's left edge,
// so the side margins are negative) in a window the 16:9 picture is
// letterboxed into.
struct placement_t {
    double x0 = 0, y0 = 0, scale = 1;
    int margin = 83;  // 16:9

    explicit placement_t(const picture_t& w)
    {
        const double ratio = double(496 + 2 * margin) / 384;
        if (double(w.width) / w.height > ratio) {
            scale = double(w.height) / 384;
            x0 = (w.width - w.height * ratio) / 2;
        } else {
            scale = double(w.width) / (496 + 2 * margin);
            y0 = (w.height - w.width / ratio) / 2;
        }
    }
    // Pixels that differ between a and b inside the native rectangle
    // [left, right) x [top, bottom), two window pixels in from its edges.
    int changed(const picture_t& a, const picture_t& b, int left, int top, int right, int bottom) const
    {
        const int x1 = int(x0 + (left + margin) * scale) + 2, x2 = int(x0 + (right + margin) * scale) - 2;
        const int y1 = int(y0 + top * scale) + 2, y2 = int(y0 + bottom * scale) - 2;
        int n = 0;
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++) n += a.at(x, y) != b.at(x, y);
        return n;
    }
};

// Figure 1 walks and turns left of the bar tile's column and above the
// round bar; figure 2 and everything else that moves by itself lie right of
// it. Player 1's echo block is in the tile strip above the scene.
int figure_1_changed(const placement_t& p, const picture_t& a, const picture_t& b)
{
    return p.changed(a, b, -p.margin, synth::scene_top, synth::bar_column * 8 - 24, 350);
}
int echo_block_changed(const placement_t& p, const picture_t& a, const picture_t& b)
{
    const int left = (synth::echo_column + 5) * 8, top = synth::echo_row * 8, size = 8 * synth::echo_tiles;
    return p.changed(a, b, left, top, left + size, top + size);
}

// Whether a frame lies near the break between two rounds, where the
// transition watch holds the picture.
bool near_round_break(unsigned long long frame)
{
    const int k = int(frame % (synth::round_frames + synth::break_frames));
    return k >= synth::round_frames - 10 || k < 45;
}

class key_to_picture : public x_window_run {
protected:
    key_to_picture() : x_window_run("qn_key_to_picture") {}

    // One run: the key pressed once the scene runs, the dumps read back.
    testing::AssertionResult press_and_dump(std::vector<dump_t>& out)
    {
        program_launch_t l;
        l.program = QUORREN_PATH;
        l.args = {"--interp", "--arcade", "--scale", "2", "--aspect", "16:9", "--window", "set"};
        l.folder = folder;
        l.env_drop = {"QN_HIDDEN=", "QN_QUIT_AFTER=", "QN_MENU_KEYS=", "QN_PERF=", "QN_INPUT_DUMPS="};
        l.env = {"SDL_AUDIODRIVER=dummy", "QN_PERF=1", "QN_INPUT_DUMPS=" + std::to_string(dumps_after)};
        program_run& run = launch(l);
        testing::AssertionResult ok = focus_window(run);
        // A whole report of 120 passes: the start-up hold is long over.
        if (ok) ok = run.wait_for_more("pictures/s", 1);
        if (ok) ok = run_tool({"xdotool", "keydown", "Right"});
        const std::string last = "input dump " + std::to_string(dumps - 1) + ":";
        if (ok) ok = run.wait_for_text(last);
        const testing::AssertionResult released = run_tool({"xdotool", "keyup", "Right"});
        if (ok) ok = released;
        run.signal(SIGTERM);
        const testing::AssertionResult ended = run.exits_with(0);
        if (!ok) return ok;
        if (!ended) return ended;

        const std::string log = run.log();
        const std::regex line("input dump ([0-9]+): present ([0-9]+) frame ([0-9]+) inputs ([0-9a-f]{2}) "
                              "([0-9a-f]{2}) ([0-9a-f]{2})");
        out.assign(dumps, dump_t{});
        int seen = 0;
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
            const int k = std::stoi((*it)[1]);
            if (k < 0 || k >= dumps) return testing::AssertionFailure() << "dump " << k << "\n" << log;
            dump_t& d = out[size_t(k)];
            d.present = std::stoi((*it)[2]);
            d.frame = std::stoull((*it)[3]);
            for (int i = 0; i < 3; i++) d.inputs[i] = unsigned(std::stoul((*it)[4 + i], nullptr, 16));
            if (!decode_png(folder + "/build/input_dump_" + std::to_string(k) + ".png", d.window))
                return testing::AssertionFailure() << "input_dump_" << k << ".png unreadable";
            seen++;
        }
        if (seen != dumps) return testing::AssertionFailure() << seen << " dumps\n" << log;
        return testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(key_to_picture, a_key_changes_the_picture_within_three_presents)
{
    std::vector<dump_t> d;
    // A press that falls near the break between rounds (every 10 s) meets a
    // held picture: pressed again in a fresh run.
    for (int attempt = 0; attempt < 3; attempt++) {
        ASSERT_TRUE(press_and_dump(d));
        bool near_break = false;
        for (const dump_t& x : d) near_break = near_break || near_round_break(x.frame);
        if (!near_break) break;
        std::printf("attempt %d met the break between rounds (frame %llu)\n", attempt, d[2].frame);
    }
    for (int k = 0; k < dumps; k++) {
        SCOPED_TRACE("dump " + std::to_string(k));
        if (k) {
            EXPECT_EQ(d[size_t(k)].present, d[size_t(k - 1)].present + 1) << "one present apart";
        }
        // Before: player 1 idle (active low); from the third on: Right held.
        EXPECT_EQ(d[size_t(k)].inputs[1], k < 2 ? 0xFFu : 0xBFu);
        ASSERT_EQ(d[size_t(k)].window.width, d[0].window.width);
        ASSERT_EQ(d[size_t(k)].window.height, d[0].window.height);
        EXPECT_FALSE(near_round_break(d[size_t(k)].frame));
    }
    const placement_t p(d[0].window);
    // Idle, figure 1 stands still: what changes there afterwards is the key's doing.
    ASSERT_EQ(figure_1_changed(p, d[0].window, d[1].window), 0);
    ASSERT_EQ(echo_block_changed(p, d[0].window, d[1].window), 0);
    int figure_at = -1, echo_at = -1;
    for (int k = 2; k < dumps; k++) {
        if (figure_at < 0 && figure_1_changed(p, d[1].window, d[size_t(k)].window) > 50) figure_at = k - 1;
        if (echo_at < 0 && echo_block_changed(p, d[1].window, d[size_t(k)].window) > 50) echo_at = k - 1;
    }
    EXPECT_GE(figure_at, 1) << "figure 1 did not move within three presented pictures";
    EXPECT_GE(echo_at, 1) << "the echo did not change within three presented pictures";
    std::printf("the key showed in presented picture %d (figure 1) and %d (echo)\n", figure_at, echo_at);
}
