#pragma once
// The emulated arcade board: memory map, interrupt controller, timers, sound
// latch and the per-line frame scheduler. It is the V60's bus.
#include "regions.h"
#include "v60_cpu.h"
#include "video/bitmap.h"
#include "video/composition_state.h"
#include "video/polygon_types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class io_board;
class row_pool;
class tkaudio;

class torvik final : public v60_bus {
public:
    using regions = torvik_regions;

    // Tile and character RAM; the renderer decodes its tilemaps from them.
    struct tile_state {
        std::vector<uint16_t> char_ram;  // 0x40000 words at 0x780000
        std::vector<uint16_t> tile_ram;  // 0x8000 words at 0x700000
        bool dirty = true;

        // Renderer side (tile_layers.cpp): the decoded 512 x 512 caches of the
        // four tilemaps, and where a layer pass puts native column 0.
        int x_offset = 0;
        std::array<std::vector<uint16_t>, 4> pixels;  // colour index per map pixel
        std::array<std::vector<uint8_t>, 4> priority;  // 0 transparent, else 0x10 | priority bit
        // Per map and priority bit, whether any pixel of the decoded map has it.
        std::array<std::array<bool, 2>, 4> has_priority{};
        const uint32_t* palette = nullptr;
        uint32_t* ids = nullptr;  // when set, drawn pixels also record their map position
        // The RAM contents the caches were decoded from, so that a decode
        // redoes only the tiles whose word or character changed, and the
        // characters the last decode found changed.
        std::vector<uint16_t> decoded_chars, decoded_tiles;
        std::vector<uint8_t> changed_chars;

        void draw_layer(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags);
        // The same pass limited to dst rows [y_first, y_end): rows are drawn
        // independently, so threads may draw disjoint row ranges at once.
        void draw_layer_rows(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags, int y_first,
                             int y_end);
        // False when the pass would draw no pixel at all: its map is off, or
        // (outside opaque mode) no pixel of the maps it reads has its priority.
        bool layer_draws(int layer, int flags) const;
    };

    // A FIFO of 32-bit words between the V60 and the geometry processor.
    struct tgp_fifo {
        std::function<void()> notify;  // run after every push when set
        std::deque<uint32_t> words;
    };

    class tgp_lle;  // the geometry processor's low-level driver

    explicit torvik(regions&& r);
    ~torvik() override;
    torvik(const torvik&) = delete;
    torvik& operator=(const torvik&) = delete;

    // v60_bus
    uint8_t read8(uint32_t address) override;
    void write8(uint32_t address, uint8_t data) override;
    uint16_t read16(uint32_t address) override;
    void write16(uint32_t address, uint16_t data) override;
    uint32_t read32(uint32_t address) override;
    void write32(uint32_t address, uint32_t data) override;
    uint8_t io_read8(uint32_t address) override;
    void io_write8(uint32_t address, uint8_t data) override;
    uint16_t io_read16(uint32_t address) override;
    void io_write16(uint32_t address, uint16_t data) override;
    uint32_t io_read32(uint32_t address) override;
    void io_write32(uint32_t address, uint32_t data) override;

    uint16_t read_mem16(uint32_t address);
    void write_mem16(uint32_t address, uint16_t data, uint16_t mask);

    // Interrupt controller and timers.
    void raise_irq(int n);
    int acknowledge_irq();
    void run_timers(int cycles);

    // Frame scheduler.
    void reset();
    void run_frame();

    // Sound latch.
    void write_sound_latch(uint8_t byte);
    void update_sound_latch(int cycles);
    uint8_t read_latch_data();
    uint8_t latch_status() const;
    void create_sound_board();
    void create_io_board();
    void set_audio_gains(float music, float effects);

    // I/O board (emulated or the built-in replacement).
    void run_io_board(int cycles);
    uint8_t io_byte(unsigned p) const;
    void write_io_byte(unsigned p, uint8_t byte);

    // PC play style.
    int apply_pc_rom_patches();
    bool apply_pc_eeprom_settings();
    bool game_started() const;

    // Renderer entry points the board calls.
    void video_start();
    uint16_t read_list_control(int reg) const;
    void write_list_control(int reg, uint16_t data, uint16_t mask);
    void write_palette(int index, uint16_t data, uint16_t mask);
    void swap_lists(int enable);
    void screen_update(bitmap_rgb32& bitmap, const rectangle& clip);
    void take_snapshot();

    // Geometry processor ports (the low-level driver when `tgp` is set,
    // the high-level functions otherwise).
    bool create_tgp_lle(const std::vector<uint8_t>& tgp_program);
    void reset_tgp_lle();
    bool tgp_lle_run();  // true when the core stopped on its empty input FIFO
    uint16_t tgp_lle_read(uint32_t address);
    void tgp_lle_write(uint32_t address, uint16_t data, uint16_t mask);
    void tgp_reset();
    void tgp_dispatch();
    uint16_t tgp_read_address() const;
    void tgp_write_address(uint16_t data, uint16_t mask);
    uint32_t tgp_read_data(int half);
    void tgp_write_data(int half, uint16_t data, uint16_t mask);
    uint32_t tgp_read_fifo(int half);
    void tgp_write_fifo(int half, uint16_t data);
    static void fifo_push(tgp_fifo& fifo, uint32_t word);

    // The high-level geometry functions, by function number.
    uint32_t tgp_pop();
    float tgp_pop_float();
    void tgp_push(uint32_t word);
    void tgp_push_float(float value);
    static float tgp_angle_sin(uint32_t angle);
    static float tgp_angle_cos(uint32_t angle);

    void tgp_add();
    void tgp_sub();
    void tgp_mul();
    void tgp_div();
    void tgp_matrix_push();
    void tgp_matrix_pop();
    void tgp_matrix_write();
    void tgp_stack_clear();
    void tgp_matrix_mul();
    void tgp_angle_of();
    void tgp_table_base_set();
    void tgp_sphere_set();
    void tgp_angle_of_delta();
    void tgp_matrix_identity();
    void tgp_matrix_read();
    void tgp_matrix_translate();
    void tgp_matrix_scale();
    void tgp_matrix_rotate_x();
    void tgp_matrix_rotate_y();
    void tgp_matrix_rotate_z();
    void tgp_table_read_record();
    void tgp_transform_point();
    void tgp_sin();
    void tgp_cos();
    void tgp_mul_sin();
    void tgp_mul_cos();
    void tgp_distance3();
    void tgp_acc_set();
    void tgp_acc_get();
    void tgp_acc_add();
    void tgp_acc_sub();
    void tgp_acc_mul();
    void tgp_acc_div();
    void tgp_zero_reply6();
    void tgp_zero_reply4();
    void tgp_table_read_centre();
    void tgp_sqrt();
    void tgp_sphere_distance();
    void tgp_table_read_attribute();
    void tgp_discard_12();
    void tgp_minus_one_reply();
    void tgp_ground_height();
    void tgp_circle_set();
    void tgp_circle_distance();
    void tgp_distance2();
    void tgp_polar_offset();
    void tgp_closest_approach();
    void tgp_slot_store();
    void tgp_slot_load();
    void tgp_slot_multiply();
    void tgp_slot_read();
    void tgp_matrix_identity_rotation();
    void tgp_nop();
    void tgp_matrix_read_translation();
    void tgp_slots_to_ram();
    void tgp_slots_from_ram();
    void tgp_vec_address_set();
    void tgp_box_test();
    void tgp_repeat_set();
    void tgp_discard_4();
    void tgp_discard_1();
    void tgp_discard_1b();
    void tgp_slots_flatten_multiply();
    void tgp_matrix_from_ram();
    void tgp_matrix_translate_ram();
    void tgp_skip_words();
    void tgp_nop_b();
    void tgp_random_values();
    void tgp_box_set();
    void tgp_translate_echo();
    void tgp_vec_address_set_b();

    using tgp_function = void (torvik::*)();
    struct tgp_entry_t {
        tgp_function function;  // null: the command word is dropped
        int parameters;
    };
    static const std::array<tgp_entry_t, 0x68> tgp_functions;
    // Most values one 0x64 call may push: its count comes from the game's
    // data, and the output FIFO never needs more than this.
    static constexpr uint32_t tgp_random_cap = 0x10000;

    // The game's EEPROM header (words 0 and 1), as the set's member list gives
    // it. While it is unknown no image is taken for the game's own, so the PC
    // play style leaves the EEPROM's settings alone.
    std::array<uint16_t, 2> eeprom_header{};
    bool eeprom_header_known = false;

    // ---- Renderer: composition, render factor, margins, tile layers ----
    // Replacement art records, filled by the art loader.
    struct sky_art {
        std::string name;
        int tile_rows = 0;
        std::vector<uint16_t> tiles;  // tile_rows x 256 tile words
        std::unordered_map<uint64_t, int> columns;
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        bool captured = true;
        std::vector<int> banks;
        std::vector<int> characters;
        int period = 256;
        uint64_t image_fingerprint = 0;
        uint64_t last_fingerprint = 0;
        int stable_calls = 0;
    };
    struct backdrop_art {
        std::string name;
        uint32_t fingerprint = 0;  // of tile-RAM words 0x2000..0x2FFF
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
    };

    static constexpr int native_width = 496;
    static constexpr int native_height = 384;
    static constexpr uint32_t empty_pixel = 0xFF000000;  // no palette colour has it

    void set_render_factor(int f);
    void set_aspect_ratio(float a);
    void resize_output();
    void redraw();
    void draw_tiles(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags);
    uint32_t backdrop_fingerprint() const;

    // Entry points of the display list, the viewport and the replacement art
    // that composition calls.
    void draw_display_list(bitmap_rgb32& dst, const rectangle& clip, int pass);
    void refit_viewport();  // the view follows a new factor and margin
    void load_sky_table();
    void find_stage_backdrop();
    void draw_sky(bitmap_rgb32& dst, float dx, float dy);
    void draw_screen_sides(bitmap_rgb32& dst);
    void predict_scroll(float& dx, float& dy);

    int margin = 0;     // native columns added on each side
    bool wide = true;   // the game shows its wide-screen picture
    bitmap_rgb32 layer_buffer;
    std::vector<uint32_t> layer_ids;
    std::vector<int> column_map;
    std::vector<sky_art> skies;
    std::vector<backdrop_art> backdrops;
    const sky_art* current_sky_art = nullptr;
    const backdrop_art* current_backdrop = nullptr;
    bool pass1_seen = false;
    int quads_counted = 0;
    int quads_drawn = 0;
    std::unique_ptr<uint8_t[]> keep_mask;
    std::unique_ptr<uint32_t[]> saved_pixels;
    int saved_pitch = native_width;
    // Takes each band of output rows [first, last) of a picture composed band
    // by band, once the band is finished, on the thread that composed it;
    // every row comes once. band_sink_fed: every row of the last picture
    // went through it (false after a picture that failed part-way).
    struct band_sink_t {
        void (*rows)(void* context, const bitmap_rgb32& screen, int first, int last) = nullptr;
        void* context = nullptr;
    };
    band_sink_t band_sink;
    bool band_sink_fed = false;
    // The band queue, the recorded polygon batches and the composition
    // settings (video/composition_state.h).
    composition_state composition;
    // ---- end of the composition block ----
    // ---- Replacement art: sky and backdrop recognition, loading, scaling, drawing ----
    static const std::vector<std::string>& sky_art_names();
    static const std::vector<std::string>& backdrop_art_names();
    bool set_sky_art(const std::string& name, std::vector<uint32_t>&& pixels, int width, int height);
    bool add_backdrop_art(const std::string& name, std::vector<uint32_t>&& pixels, int width, int height);
    // The art files of one folder; found by argument lookup as
    // load_background_art(board, folder).
    friend void load_background_art(torvik& board, const std::string& folder);
    int current_sky();  // index of the sky on screen, or -1
    bool match_tiles(const sky_art& sky, int scroll, int offset) const;
    bool capture_sky(sky_art& sky);
    void set_background_filter(int on);
    void scale_sky(const sky_art& sky);
    static std::vector<uint32_t> soften(const std::vector<uint32_t>& pixels, int width, int height);

    sky_art* tracked_sky = nullptr;  // the last identified sky
    int sky_offset = 0;              // sky image column at native column 0
    int sky_scroll = 0;              // tilemap-2 column at native column 0 then
    int background_filter = 0;
    std::vector<uint32_t> scaled_sky;  // (factor * 2048) x (factor * tile_rows * 8)
    const sky_art* scaled_for = nullptr;
    int scaled_factor = 0;
    uint32_t sky_top_colour = 0;
    uint32_t sky_bottom_colour = 0;
    const sky_art* colours_for = nullptr;
    int colours_factor = 0;
    double display_k = 0;  // motion smoothing's display time minus 2; logged with the sky
    // ---- end of the art block ----

    // Members, in the board's order.
    std::function<void(uint32_t pc)> insn_hook;
    std::function<void(int cycles)> native_run;
    std::function<void(int line)> line_hook;
    uint8_t io_ram[2048] = {};
    uint8_t inputs[3] = {0xFF, 0xFF, 0xFF};
    uint8_t output = 0;
    std::vector<int16_t> samples;
    regions rom;
    v60_cpu cpu;
    tile_state tiles;

    // Renderer state.
    bitmap_rgb32 screen;
    int render_factor = 1;
    bool drawing = true;
    bool smoothing = false;
    float aspect = 1.3333334f;
    uint16_t list_control = 0;
    uint16_t list_control2 = 0;
    bool list_busy = false;

    uint64_t frame_count = 0;
    std::vector<uint8_t> backup_ram;
    std::vector<uint8_t> work_ram;
    std::vector<uint16_t> list_ram[2];
    std::vector<uint16_t> palette_ram;
    std::vector<uint16_t> xlat_ram;
    uint16_t* list_data[2] = {};
    uint16_t* palette_data = nullptr;
    uint16_t* xlat_data = nullptr;
    const uint8_t* polygons_data = nullptr;
    const uint8_t* copro_tables_data = nullptr;
    uint32_t bank_base = 0x1000000;
    uint32_t rgb_palette[8192] = {};

    int latch_waiting = -1;
    int latch_transit = -1;
    int latch_in = -1;
    int transit_cycles = 0;
    int in_spacing_cycles = 0;

    std::unique_ptr<tkaudio> sound_board;
    std::unique_ptr<io_board> z80_board;
    uint8_t io_busy = 0;
    int64_t io_busy_cycles = 0;
    uint16_t timer_reload[2] = {};
    uint16_t timer_shown[2] = {};
    int64_t timer_cycles[2] = {};
    uint16_t irq_register = 0;
    uint8_t irq_pending = 0;
    uint8_t irq_mask = 0xFF;
    int irq_acked = 0;

    std::unique_ptr<tgp_lle> tgp;
    tgp_fifo tgp_in;
    tgp_fifo tgp_out;
    std::vector<uint32_t> tgp_ram;
    uint16_t tgp_ram_address = 0;
    uint16_t tgp_data_latch[2] = {};
    uint32_t fifo_read_word = 0;
    uint32_t fifo_write_word = 0;

    // High-level geometry state.
    uint16_t tgp_vec_address = 0;
    float tgp_matrix[12] = {};
    float tgp_stack[32][12] = {};
    int tgp_stack_depth = 0;
    float tgp_slots[21][12] = {};
    float tgp_acc = 0;
    uint32_t tgp_repeat = 0;
    uint32_t tgp_skip_target = 0;
    uint32_t tgp_skip_done = 0;
    uint32_t tgp_random = 1;
    std::vector<uint32_t> tgp_table;
    int32_t tgp_table_base = 0;
    float tgp_sphere[4] = {};
    float tgp_circle[3] = {};
    float tgp_box[4] = {};

    // ---- Display list, polygon pipeline and quad rasteriser ----
    // (src/core/video/display_list.cpp, polygon_*.cpp, quad_raster*.cpp)
    using view_t = torvik_view;
    using point_t = torvik_point;
    using quad = torvik_quad;
    static constexpr size_t point_pool_size = 2000000;
    static constexpr size_t quad_pool_size = 1000000;

    const uint16_t* select_list();
    void scan_list_data();
    static uint32_t skip_direct_polygons(const uint16_t* list, uint32_t k);
    void push_object(uint32_t colour, uint32_t address, uint32_t count, float& depth);
    uint32_t push_direct_polygons(const uint16_t* list, uint32_t k);
    point_t* new_point();
    quad* new_quad();
    void sort_quads();
    void flush_quads(bitmap_rgb32& dst, const rectangle& clip);
    void draw_quads(bitmap_rgb32& dst, const rectangle& clip);

    view_t view;
    std::vector<uint32_t> polygon_ram;   // 0x400000 words, opcode 5
    std::vector<uint16_t> colour_table;  // 0xC0000 entries, opcode 4
    std::unique_ptr<point_t[], void (*)(void*)> points{nullptr, nullptr};
    std::unique_ptr<quad[], void (*)(void*)> quads{nullptr, nullptr};
    std::unique_ptr<quad*[], void (*)(void*)> quad_order{nullptr, nullptr};
    size_t point_cursor = 0;
    size_t quad_end = 0;
    // Points taken by the current list pass over all its batches: game RAM
    // could otherwise have each viewport command start a full pool anew.
    static constexpr size_t picture_point_cap = 2 * point_pool_size;
    size_t picture_points = 0;
    bool pool_full = false;  // a pool ran out: the rest of the picture is dropped
    float carried_depth = 0;
    // Motion-smoothing hooks: a snapshot's list (0x8000 words) to draw instead
    // of the live one, the group counter, and the smoothed matrix of a group
    // (or null).
    const uint16_t* smoothing_list = nullptr;
    int group_cursor = -1;
    std::function<const float*(int group)> smoothed_matrix;
    // ---- end of display list, polygon pipeline and quad rasteriser ----

    // ---- Motion smoothing (src/core/video/smoothing_*.cpp, render_smoothed.cpp) ----
    // Matrix groups of a list: the object matrix in force (identity first,
    // then one group per opcode 11) and the object addresses drawn under it.
    struct smooth_group_t {
        std::array<float, 12> matrix{};
        std::vector<uint32_t> objects;
    };
    struct snapshot_t {
        std::vector<uint16_t> list;  // 0x8000 words; empty: no snapshot
        uint64_t fingerprint = 0;
        int64_t frame = 0;
        uint32_t scroll = 0;  // tile-RAM word 0x5006 << 16 | word 0x5002
        std::vector<smooth_group_t> groups;
        int objects = 0;
        bool empty() const { return list.empty(); }
    };
    struct scroll_entry_t {
        int64_t frame = -1;
        uint16_t x = 0, y = 0;
    };

    void set_smoothing(bool on);
    void commit_snapshot();
    // Draws the picture at display time r (emulated frames, on frame_count's scale).
    void render_smoothed(double r);
    static void parse_snapshot(snapshot_t& s);
    void match_snapshots();
    const float* smoothed_group(int g) const;
    bool scroll_jumped() const;
    double fit(int v, int modulus) const;

    snapshot_t previous, current;
    snapshot_t spare;  // storage for the next snapshot taken, so taking one allocates nothing
    bool smoothing_draw = false;
    bool show_previous = false;
    bool mismatch = false;
    float blend = 1.0f;
    int64_t last_mismatch = -1;
    // frame_count after the frame whose picture take_snapshot composed without
    // a snapshot (-1: none, or the output changed since); the in-between
    // pictures of that frame are that same picture.
    int64_t composed_at = -1;
    std::vector<std::array<float, 12>> blended;
    std::vector<uint8_t> has_blend;
    int unmatched = 0, jumps = 0, blended_count = 0;
    std::array<scroll_entry_t, 16> scroll_ring{};
    // ---- end of motion smoothing ----

    // Sizes the memory map reads; shorter regions are padded to them.
    static constexpr size_t maincpu_size = 0x1800000;
    static constexpr size_t copro_tables_size = 0x40000;
};
