// The display list: registers, buffer choice, the vertical-blank scan, the
// bounded walk and every opcode's effect.
#include "../board/board_fixture.h"
#include "list_builder.h"
#include "scene_setup.h"

#include <gtest/gtest.h>

namespace {

struct display_list : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();
    bitmap_rgb32 dst;

    void SetUp() override {
        raster_setup(*board, dst, 1);
        board->list_control2 = 0x1F;
    }
    void draw(int pass = 0) { board->draw_display_list(dst, whole(dst), pass); }
};

TEST_F(display_list, palette_words_widen_to_rgb) {
    const struct {
        uint16_t word;
        uint32_t rgb;
    } cases[] = {{0x7FFF, 0x7F7F7F}, {0xFFFF, 0xFFFFFF}, {0x801F, 0xFF0000}, {0x0000, 0}, {0x83E0, 0x00FF00}};
    for (const auto& c : cases) {
        board->write_palette(5, c.word, 0xFFFF);
        EXPECT_EQ(board->rgb_palette[5], c.rgb) << std::hex << c.word;
    }
}

TEST_F(display_list, buffer_choice_follows_bit_3_when_bit_2_is_clear) {
    list_builder().colour_upload(0x40000, {0x111}).end().install(*board, 0);
    list_builder().colour_upload(0x40000, {0x222}).end().install(*board, 1);
    board->list_control = 0x08;
    draw();
    EXPECT_EQ(board->colour_table[0], 0x222);
    EXPECT_EQ(board->read_list_control(0), 0x08 | 0x40 | 0x30);
    board->list_control = 0x40;  // bit 3 clear: bit 6 follows it back to buffer 0
    draw();
    EXPECT_EQ(board->colour_table[0], 0x111);
    EXPECT_EQ(board->read_list_control(0), 0x30);
}

TEST_F(display_list, vblank_toggles_the_buffer_only_on_odd_frames_with_bit_2) {
    const struct {
        uint16_t control;
        uint64_t frame;
        uint16_t after;
    } cases[] = {{0x04, 1, 0x44}, {0x44, 3, 0x04}, {0x04, 2, 0x04}, {0x00, 1, 0x00}, {0x08, 1, 0x48}};  // the scan selects the list: bit 6 follows bit 3
    for (const auto& c : cases) {
        board->list_control = c.control;
        board->frame_count = c.frame;
        board->swap_lists(1);
        EXPECT_EQ(board->list_control, c.after) << c.control << " frame " << c.frame;
    }
    board->list_control = 0x04;
    board->frame_count = 1;
    board->swap_lists(0);
    EXPECT_EQ(board->list_control, 0x04);
}

TEST_F(display_list, vblank_scan_applies_uploads_unless_a_picture_took_the_list) {
    const uint32_t tri = poly_flags::triangle | poly_flags::link(1);
    list_builder()
        .object(0x40000, 0x800000, 1)
        .direct_begin(0x40000, {0, 0, 1}, {1, 0, 1})
        .direct_triangle(tri, 0, {0, 1, 1})
        .direct_close()
        .colour_upload(0x40010, {7, 8})
        .polygon_upload(0x800004, {0xAABBCCDD})
        .lighting_upload(3, {0x04FF8040})
        .end()
        .install(*board, 0);
    board->swap_lists(1);
    EXPECT_EQ(board->colour_table[0x10], 7);
    EXPECT_EQ(board->colour_table[0x11], 8);
    EXPECT_EQ(board->polygon_ram[4], 0xAABBCCDDu);
    EXPECT_FLOAT_EQ(board->view.lighting[3].ambient, float(0x80) / 255);
    EXPECT_FLOAT_EQ(board->view.lighting[3].diffuse, float(0x40) / 255);
    EXPECT_FLOAT_EQ(board->view.lighting[3].specular, 1.0f);
    EXPECT_EQ(board->view.lighting[3].power, 4);
    EXPECT_FALSE(board->list_busy);

    // A drawn picture sets busy: the next vertical blank skips the scan.
    list_builder().colour_upload(0x40010, {9}).end().install(*board, 0);
    board->list_control2 = 0;  // nothing is drawn, busy is still set
    draw();
    EXPECT_TRUE(board->list_busy);
    board->list_control2 = 0x1F;
    board->swap_lists(1);
    EXPECT_EQ(board->colour_table[0x10], 7);
    EXPECT_FALSE(board->list_busy);
    board->swap_lists(1);
    EXPECT_EQ(board->colour_table[0x10], 9);
}

TEST_F(display_list, colour_upload_of_n_zero_copies_one_item_in_8_words) {
    list_builder l;
    l.u32(4).u32(0x40020).u32(0).u32(0x5555).colour_upload(0x40021, {0x6666}).end().install(*board, 0);
    draw();
    EXPECT_EQ(board->colour_table[0x20], 0x5555);
    EXPECT_EQ(board->colour_table[0x21], 0x6666);
}

TEST_F(display_list, unknown_opcodes_end_the_list) {
    for (uint32_t op : {13u, 40u, 64u, 66u, 0xFFFFu, 0x10001u}) {
        board->colour_table[0] = 0;
        list_builder l;
        l.u32(op).u32(0).u32(0).u32(0).colour_upload(0x40000, {0x1234}).end().install(*board, 0);
        draw();
        EXPECT_EQ(board->colour_table[0], 0) << op;
    }
}

// Uploads are clamped to their tables; the sanitizer build catches any stray write.
TEST_F(display_list, uploads_outside_their_tables_write_only_the_inside_part) {
    list_builder()
        .colour_upload(0x40000 + 0xC0000 - 1, {1, 2, 3})
        .colour_upload(0x3FFFF, {4, 5})
        .polygon_upload(0x800000 + 0x400000 - 1, {6, 7})
        .polygon_upload(0x7FFFFF, {8, 9})
        .lighting_upload(255, {0x01000000, 0x02000000})
        .lighting_upload(0xFFFFFFFF, {0x03000000, 0x04000000})
        .end()
        .install(*board, 0);
    draw();
    EXPECT_EQ(board->colour_table[0xBFFFF], 1);
    EXPECT_EQ(board->colour_table[0], 5);
    EXPECT_EQ(board->polygon_ram[0x3FFFFF], 6u);
    EXPECT_EQ(board->polygon_ram[0], 9u);
    EXPECT_EQ(board->view.lighting[255].power, 1);
    EXPECT_EQ(board->view.lighting[0].power, 0);  // entries do not wrap round
}

// A huge count would copy the whole table at most; the list then ends by its
// budget instead of reading on for ever.
TEST_F(display_list, huge_and_negative_lengths_end_the_walk) {
    list_builder a;
    a.u32(5).u32(0x800000).u32(0x7FFFFFFF).end().install(*board, 0);
    draw();
    list_builder b;  // 2n + 6 = 0: a zero-length command ends the list
    b.u32(5).u32(0x800000).u32(uint32_t(-3)).colour_upload(0x40000, {0x77}).end().install(*board, 0);
    draw();
    EXPECT_EQ(board->colour_table[0], 0);
    list_builder c;  // 2n + 8 < 0
    c.u32(4).u32(0x40000).u32(uint32_t(-100)).colour_upload(0x40000, {0x78}).end().install(*board, 0);
    draw();
    EXPECT_EQ(board->colour_table[0], 0);
}

// Without an ending opcode the list wraps round its buffer and is read
// again; the walk's budget ends it.
TEST_F(display_list, a_list_without_an_end_wraps_and_stops) {
    std::vector<uint16_t>& ram = board->list_ram[0];
    list_builder up;  // nops up to the last 8 words, then an upload whose second item wraps to word 0
    up.colour_upload(0x40000, {0xAB, 0xCD});
    const size_t at = ram.size() - 8;
    std::fill(ram.begin(), ram.end(), uint16_t(0));
    for (size_t i = 0; i < up.words.size(); i++) ram[(at + i) & 0x7FFF] = up.words[i];
    ram[0] = 0;  // the wrapped item overlays the first nop: keep it a nop
    draw();
    EXPECT_EQ(board->colour_table[0], 0xAB);
    EXPECT_EQ(board->colour_table[1], 0);
    board->list_busy = false;
    board->swap_lists(1);
}

TEST_F(display_list, direct_block_length_is_the_same_for_every_walker) {
    const uint32_t tri = poly_flags::triangle | poly_flags::link(1);
    const uint32_t quad = poly_flags::quad | poly_flags::link(2);
    list_builder l;
    l.direct_begin(0x40000, {0, 0, 1}, {10, 0, 1})
        .direct_triangle(tri, 0x80, {0, 10, 1})
        .direct_quad(quad, 0x80, {10, 10, 1}, 3.0f, {20, 20, 1})
        .direct_close();
    const uint32_t block = uint32_t(l.words.size());
    EXPECT_EQ(block, 20u + 12 + 20 + 4);
    EXPECT_EQ(torvik::skip_direct_polygons(l.words.data(), 0), block);
    std::vector<uint16_t> padded(0x8000, 0);
    std::copy(l.words.begin(), l.words.end(), padded.begin());
    EXPECT_EQ(board->push_direct_polygons(padded.data(), 0), block);
    EXPECT_EQ(board->quad_end, 2u);
    board->quad_end = 0;
    board->point_cursor = 0;

    // What follows the block is reached by the scan, pass 0 and pass 1 alike.
    l.colour_upload(0x40005, {0x99}).pass1_object(0xFFFFFFFF, 0, 0).end();
    l.install(*board, 0);
    board->swap_lists(1);
    EXPECT_EQ(board->colour_table[5], 0x99);
    for (int pass = 0; pass < 2; pass++) {
        board->colour_table[5] = 0;
        board->pass1_seen = false;
        draw(pass);
        EXPECT_EQ(board->colour_table[5], 0x99) << pass;
        EXPECT_TRUE(board->pass1_seen) << pass;
    }
}

TEST_F(display_list, a_direct_block_without_a_closing_record_is_cut_short) {
    std::vector<uint16_t> ram(0x8000, 0);
    for (size_t r = 20; r < ram.size(); r += 2) ram[r] = 1;  // every flags word says "quad"
    const uint32_t end = torvik::skip_direct_polygons(ram.data(), 0);
    EXPECT_LE(end, 20u + 0x8000 + 20 + 4);
    EXPECT_EQ(board->push_direct_polygons(ram.data(), 0), end);
}

// Objects: pass 0 draws opcode 1 and records its address; pass 1 draws only
// opcode 65, without one. Skipped objects still take their 8 words.
struct object_scene : display_list {
    void SetUp() override {
        display_list::SetUp();
        linear_xlat(*board);
        set_polygon_colour(*board, 1, 0x7FFF);
        board->colour_table[0] = 0x401;  // unlit, palette 0x1001
        object_builder o({-1, -1, 10}, {1, -1, 10});
        o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided, {0, 0, -1}, {1, 1, 10},
               {-1, 1, 10})
            .close();
        board->polygon_ram.assign(0x400000, 0);
        std::copy(o.words.begin(), o.words.end(), board->polygon_ram.begin());
    }
    list_builder scene() {
        list_builder l;
        l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
        return l;
    }
    uint32_t centre() const { return dst.row(192)[248] & 0xFFFFFF; }
};

TEST_F(object_scene, pass_0_draws_objects_and_records_their_address) {
    scene().object(0x40000, 0x800000).end().install(*board, 0);
    draw(0);
    EXPECT_EQ(centre(), 0xFFFFFFu);
    EXPECT_EQ(board->quads_counted, 1);
    EXPECT_EQ(board->quads[0].object, 0x800000u);
    std::fill(dst.pixels.begin(), dst.pixels.end(), 0);
    draw(1);
    EXPECT_EQ(centre(), 0u);
}

// Each list pass starts with the identity matrix and a carried depth of 0.
TEST_F(object_scene, each_pass_resets_the_matrix_and_the_carried_depth) {
    scene().object(0x40000, 0x800000).end().install(*board, 0);
    board->carried_depth = 11;
    std::fill(board->view.matrix, board->view.matrix + 12, 3.0f);
    draw(0);
    EXPECT_EQ(board->quads[0].depth, 0.0f);  // its record's depth mode is 0: the carried value
    EXPECT_EQ(centre(), 0xFFFFFFu);
    EXPECT_EQ(board->view.matrix[0], 1.0f);
    EXPECT_EQ(board->view.matrix[9], 0.0f);
}

TEST_F(object_scene, pass_1_objects_draw_only_in_pass_1_without_an_address) {
    scene().pass1_object(0x40000, 0x800000).end().install(*board, 0);
    draw(0);
    EXPECT_TRUE(board->pass1_seen);
    EXPECT_EQ(centre(), 0u);
    draw(1);
    EXPECT_EQ(centre(), 0xFFFFFFu);
    EXPECT_EQ(board->quads[0].object, 0u);
}

TEST_F(object_scene, ignored_objects_still_take_their_words) {
    scene()
        .object(0xFFFFFFFF, 0x800000)
        .object(0x40000, 0x800000, 0x1000000)
        .colour_upload(0x40009, {0x42})
        .end()
        .install(*board, 0);
    draw(0);
    EXPECT_EQ(board->quads_counted, 0);
    EXPECT_EQ(board->colour_table[9], 0x42);
}

TEST_F(object_scene, nothing_is_drawn_unless_the_five_low_bits_are_set) {
    scene().object(0x40000, 0x800000).end().install(*board, 0);
    board->list_control2 = 0x0F;
    draw(0);
    EXPECT_EQ(centre(), 0u);
    EXPECT_TRUE(board->list_busy);
}

TEST_F(object_scene, viewport_flushes_the_batch_and_resets_the_pools) {
    scene().object(0x40000, 0x800000).viewport(248, 192, 0, 495, 0, 383).end().install(*board, 0);
    draw(0);
    EXPECT_EQ(board->quads_counted, 1);
    EXPECT_EQ(board->quad_end, 0u);
    EXPECT_EQ(board->point_cursor, 0u);
    EXPECT_EQ(centre(), 0xFFFFFFu);
}

TEST_F(object_scene, the_smoothing_hook_replaces_the_matrix_for_its_group_only) {
    const float shifted[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -5, 0};  // moves the quad off the centre row
    std::vector<uint16_t> snapshot(0x8000, 0);
    list_builder l = scene();
    l.object(0x40000, 0x800000).end();
    std::copy(l.words.begin(), l.words.end(), snapshot.begin());
    board->smoothing_list = snapshot.data();
    int asked = -2;
    board->smoothed_matrix = [&](int group) -> const float* {
        asked = group;
        return shifted;
    };
    board->list_control2 = 0;  // the snapshot is drawn whatever the register says
    draw(0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(centre(), 0u);
    EXPECT_EQ(board->view.matrix[10], 0.0f);
}

}  // namespace
