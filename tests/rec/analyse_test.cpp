/*
 * Exercises rec::analyse, which decodes a byte image starting from the reset address 0xFFFFF0 and
 * from code map seeds, classifies each instruction, and gathers the addresses reached from each
 * entry into a function body. image_t hand-assembles the few needed instructions into a 16 MiB
 * buffer through a moving cursor, so each test places code with at() and chained emitters before
 * it calls analyse. Results are checked through the bodies list, the per-address insns map and the
 * filtered edges, with body_of and entries_of reading bodies in their stored order. The last tests
 * cover the listing and code map writers, and a round trip through a written map for random
 * programs.
 */
#include "analyse.h"
#include "code_map.h"
#include "temp_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using rec::insn_kind;
using addresses_t = std::vector<std::uint32_t>;

// A 16 MiB program image with a cursor. Only the instructions these tests
// need, encoded by hand.
class image_t {
public:
    // Zero-filled, so any byte that is never written decodes as halt. That is the text the
    // short-image test expects for zero bytes.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x1000000, 0);

    // Only moves the cursor. Each emitter then writes from here and advances the cursor by the
    // number of bytes it wrote.
    image_t& at(std::uint32_t address) { m_at = address; return *this; }
    std::uint32_t here() const { return m_at; }

    image_t& emit(std::initializer_list<std::uint8_t> list)
    {
        for (std::uint8_t b : list)
            bytes[m_at++ & 0xFFFFFF] = b;
        return *this;
    }
    image_t& nop() { return emit({0xCD}); }
    image_t& rsr() { return emit({0xCA}); }
    image_t& ret() { return emit({0xE2, 0xE0}); }                   // ret #0
    image_t& rel16(std::uint8_t op, std::uint32_t target)            // br, bne, bsr ...
    {
        // The displacement is taken from the branch's own first byte, before anything is emitted.
        // For a bsr at 0x200000 to 0x200100, d = 0x100 and the bytes are 48 00 01. Only the low 16
        // bits are kept, so a backward target becomes a two's-complement value.
        const std::uint32_t d = target - m_at;
        return emit({op, std::uint8_t(d), std::uint8_t(d >> 8)});
    }
    image_t& br(std::uint32_t target) { return rel16(0x7A, target); }
    image_t& bne(std::uint32_t target) { return rel16(0x75, target); }
    image_t& bsr(std::uint32_t target) { return rel16(0x48, target); }
    // The second byte 0x60 | r puts register r in the operand, the same form the disassembler
    // prints as "jmp R3" for 0x63.
    image_t& jmp_register(unsigned r) { return emit({0xD7, std::uint8_t(0x60 | r)}); }
    image_t& jsr_register(unsigned r) { return emit({0xE9, std::uint8_t(0x60 | r)}); }
    // Mode byte 0xF3 is followed by a 32-bit little-endian absolute address, which makes the
    // instruction six bytes long.
    image_t& jmp_absolute(std::uint32_t a) { return emit({0xD6, 0xF3}).word(a); }
    // Eight bytes in all: the opcode, a format byte, the absolute address operand and a trailing
    // 0xE0 operand, which the calls test expects to read "call 200200, #0".
    image_t& call_absolute(std::uint32_t a) { return emit({0x49, 0x80, 0xF3}).word(a).emit({0xE0}); }
    // Four bytes, with a register as the call operand, so the analyser has no address to record as
    // a target.
    image_t& call_register(unsigned r) { return emit({0x49, 0xC0, std::uint8_t(0x60 | r), 0xE0}); }

private:
    image_t& word(std::uint32_t v)
    {
        return emit({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    std::uint32_t m_at = 0;
};

// Linear search by entry. It returns null when no body starts at that address, and the
// bad-instruction test relies on that.
const rec::function_body* body_of(const rec::analysis& a, std::uint32_t entry)
{
    for (const auto& b : a.bodies)
        if (b.entry == entry)
            return &b;
    return nullptr;
}

addresses_t entries_of(const rec::analysis& a)
{
    addresses_t out;
    for (const auto& b : a.bodies)
        out.push_back(b.entry);
    return out;
}

// With no map, the only seed is the reset address. Its absolute jmp is followed into 0x200000
// within the same body, and the sequence ends at rsr.
TEST(analyse_v60, empty_map_still_gives_the_reset_body)
{
    image_t image;
    image.at(0xFFFFF0).jmp_absolute(0x200000);
    image.at(0x200000).nop().rsr();
    const auto a = rec::analyse(image.bytes, {}, true);
    ASSERT_EQ(entries_of(a), addresses_t{0xFFFFF0});
    EXPECT_EQ(a.bodies[0].pcs, (addresses_t{0xFFFFF0, 0x200000, 0x200001}));
    EXPECT_EQ(a.insns.at(0xFFFFF0).targets, addresses_t{0x200000});
    EXPECT_EQ(a.insns.at(0xFFFFF0).kind, insn_kind::jump);
}

// Neither seed lies in a code range, and listing 0x100000 in pcs does not make it decodable: only
// the reset rsr is decoded, so insns holds one entry.
TEST(analyse_v60, seeds_outside_the_code_ranges_are_ignored)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x100000).nop().rsr();
    image.at(0x300000).nop().rsr();
    rec::code_map map;
    map.entries = {0x100000, 0x300000};
    map.pcs = {0x100000, 0x1FFFFF};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(entries_of(a), addresses_t{0xFFFFF0});
    EXPECT_EQ(a.insns.size(), 1u);
}

// 0x2FFFFF is the last address of the range, so the third nop at 0x300000 is neither decoded nor
// in the body, even though the image continues.
TEST(analyse_v60, sequences_stop_at_the_end_of_a_code_range)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x2FFFFE).nop().nop().nop(); // the third lies outside
    rec::code_map map;
    map.entries = {0x2FFFFE};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(body_of(a, 0x2FFFFE)->pcs, (addresses_t{0x2FFFFE, 0x2FFFFF}));
    EXPECT_FALSE(a.insns.count(0x300000));
}

// The conditional bne keeps the sequence going and queues its target. The unconditional br ends
// its sequence, so the byte at 0x200007 (0x200004 plus the three bytes of br) is never read. The
// rsr at 0x200011 ends the sequence at the branch target.
TEST(analyse_v60, branches_continue_and_unconditional_transfers_end_the_sequence)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x200000).bne(0x200010).nop().br(0x200020).emit({0x06}); // undefined byte never decoded
    image.at(0x200010).nop().rsr().nop();                               // last nop unreachable
    image.at(0x200020).ret();
    rec::code_map map;
    map.entries = {0x200000};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(a.insns.at(0x200000).kind, insn_kind::branch);
    EXPECT_EQ(a.insns.at(0x200000).targets, addresses_t{0x200010});
    EXPECT_EQ(a.insns.at(0x200004).kind, insn_kind::jump);
    EXPECT_FALSE(a.insns.count(0x200007));
    EXPECT_FALSE(a.insns.count(0x200012));
    EXPECT_EQ(body_of(a, 0x200000)->pcs,
              (addresses_t{0x200000, 0x200003, 0x200004, 0x200010, 0x200011, 0x200020}));
}

// Layout: bsr at 0x200000 (3 bytes), the absolute call at 0x200003 (8), the register call at
// 0x20000B (4), jsr at 0x20000F (2) and rsr at 0x200011. Calls with a known target add that target
// as an entry with its own body, and the caller's body steps over each call.
TEST(analyse_v60, calls_make_entries_and_bodies_do_not_enter_callees)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x200000).bsr(0x200100).call_absolute(0x200200).call_register(3).jsr_register(4).rsr();
    image.at(0x200100).nop().rsr();
    image.at(0x200200).ret();
    rec::code_map map;
    map.entries = {0x200000};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(entries_of(a), (addresses_t{0x200000, 0x200100, 0x200200, 0xFFFFF0}));
    EXPECT_EQ(a.insns.at(0x200003).text, "call    200200, #0");
    EXPECT_EQ(a.insns.at(0x200003).targets, addresses_t{0x200200});
    EXPECT_EQ(a.insns.at(0x20000B).kind, insn_kind::call); // call R3, #0: no target, goes on
    EXPECT_TRUE(a.insns.at(0x20000B).targets.empty());
    EXPECT_TRUE(a.insns.at(0x20000F).targets.empty());
    EXPECT_EQ(body_of(a, 0x200000)->pcs, (addresses_t{0x200000, 0x200003, 0x20000B, 0x20000F, 0x200011}));
}

// Only edges from decoded indirect transfers survive. The nop's edge is dropped, and so are the
// empty set, the edge from the never-decoded 0x250000, and the fall-through target 0x200003. The
// jmp's remaining target joins the caller's body, while the jsr's target becomes a new entry.
TEST(analyse_v60, code_map_edges_are_filtered_and_followed)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x200000).nop().jmp_register(3).nop(); // jmp R3 at 200001, fall-through 200003
    image.at(0x200040).rsr();
    image.at(0x200050).rsr();                       // only a normal instruction's edge leads here
    image.at(0x200060).jsr_register(5).rsr();
    image.at(0x200080).ret();
    rec::code_map map;
    map.entries = {0x200000, 0x200060};
    map.edges = {{0x200001, {0x200003, 0x200040}},
                 {0x200000, {0x200050}},
                 {0x200062, {}},
                 {0x200060, {0x200080}},
                 {0x250000, {0x200040}}}; // never decoded
    const auto a = rec::analyse(image.bytes, map, true);
    const std::map<std::uint32_t, std::set<std::uint32_t>> kept{{0x200001, {0x200040}},
                                                                {0x200060, {0x200080}}};
    EXPECT_EQ(a.edges, kept);
    EXPECT_EQ(a.insns.at(0x200001).indirect_targets, addresses_t{0x200040});
    // The call's target goes to the entries list instead, as the final expectation of this test
    // shows.
    EXPECT_TRUE(a.insns.at(0x200060).indirect_targets.empty()); // a call keeps its edge but no list
    EXPECT_FALSE(a.insns.count(0x200050));
    EXPECT_FALSE(a.insns.count(0x200003));
    EXPECT_EQ(body_of(a, 0x200000)->pcs, (addresses_t{0x200000, 0x200001, 0x200040}));
    EXPECT_EQ(entries_of(a), (addresses_t{0x200000, 0x200060, 0x200080, 0xFFFFF0}));
}

// Reaching 0x200002 does not end the outer body, so both bodies list 0x200002 and 0x200003.
TEST(analyse_v60, entries_that_fall_into_each_other_share_instructions)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x200000).nop().nop().nop().rsr();
    rec::code_map map;
    map.entries = {0x200000, 0x200002};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(body_of(a, 0x200000)->pcs, (addresses_t{0x200000, 0x200001, 0x200002, 0x200003}));
    EXPECT_EQ(body_of(a, 0x200002)->pcs, (addresses_t{0x200002, 0x200003}));
}

// A bad instruction ends the sequence before it and never joins a body. An entry whose first
// instruction is bad gets no body at all, and the nop after the bad mov.b at 0x200004 is never
// decoded.
TEST(analyse_v60, undecodable_instructions_are_bad_and_never_in_a_body)
{
    image_t image;
    image.at(0xFFFFF0).rsr();
    image.at(0x200000).nop().emit({0x09, 0x40, 0xE0}).nop().rsr(); // mov.b R0, !ERRAM1
    image.at(0x200010).emit({0x5C, 0x01});                          // reserved: "$5C"
    rec::code_map map;
    map.entries = {0x200000, 0x200010};
    const auto a = rec::analyse(image.bytes, map, true);
    EXPECT_EQ(a.insns.at(0x200001).kind, insn_kind::bad);
    EXPECT_EQ(a.insns.at(0x200010).kind, insn_kind::bad);
    EXPECT_FALSE(a.insns.count(0x200004));
    EXPECT_EQ(body_of(a, 0x200000)->pcs, addresses_t{0x200000});
    EXPECT_EQ(body_of(a, 0x200010), nullptr);
}

// Passing false discards the text, but targets and kinds are worked out first, so the call still
// creates the 0x200000 entry.
TEST(analyse_v60, texts_are_kept_only_when_asked)
{
    image_t image;
    image.at(0xFFFFF0).call_absolute(0x200000).rsr();
    image.at(0x200000).rsr();
    const auto a = rec::analyse(image.bytes, {}, false);
    EXPECT_TRUE(a.insns.at(0xFFFFF0).text.empty());
    EXPECT_EQ(a.insns.at(0xFFFFF0).targets, addresses_t{0x200000}); // classified before the text went
    EXPECT_EQ(entries_of(a), (addresses_t{0x200000, 0xFFFFF0}));
}

// The image may be shorter than the address space: what lies past its end
// reads as zero bytes (halt) and nothing is read outside it.
TEST(analyse_v60, short_images_read_as_zero_past_their_end)
{
    // The image ends at 0x2FFFF2, so the bne at 0x2FFFF1 reads a zero displacement and targets
    // itself. Decoding goes on at 0x2FFFF4 with halts up to 0x2FFFFF, which is 12 of them. The
    // reset body reads 16 zero bytes from 0xFFFFF0 to 0xFFFFFF as 16 halts.
    std::vector<std::uint8_t> image(0x2FFFF2, 0);
    image[0x2FFFF0] = 0xCD;
    image[0x2FFFF1] = 0x75; // bne whose displacement lies past the end
    rec::code_map map;
    map.entries = {0x2FFFF0};
    const auto a = rec::analyse(image, map, true);
    EXPECT_EQ(a.insns.at(0x2FFFF1).text, "bne     2FFFF1");
    EXPECT_EQ(a.insns.at(0x2FFFF4).text, "halt");
    EXPECT_EQ(body_of(a, 0x2FFFF0)->pcs.size(), 14u); // nop, bne, 12 halts
    EXPECT_EQ(body_of(a, 0xFFFFF0)->pcs.size(), 16u);

    // An empty image still produces the reset body.
    const auto none = rec::analyse({}, {}, true);
    EXPECT_EQ(none.bodies.size(), 1u);
}

// The targets list starts as {1}, so each case checks that a match appends one address and a
// rejection leaves the list untouched. Long hex numbers keep only their low 24 bits, as "FF201000"
// and the very long number both give 0x201000, and any trailing text such as a space is rejected.
TEST(analyse_v60, match_target_accepts_only_plain_addresses)
{
    struct case_t {
        const char* text;
        bool matches;
        std::uint32_t target;
    } cases[] = {
        {"jmp     201000", true, 0x201000},
        {"jsr     200100[PC]", true, 0x200100},
        {"jmp     FF201000", true, 0x201000},
        {"jmp     123456789ABCDEF201000", true, 0x201000},
        {"jmp     R3", false, 0},
        {"jmp     AP", false, 0},
        {"jmp     [R3]", false, 0},
        {"jmp     [201000]", false, 0},
        {"jmp     201000(R3)", false, 0},
        {"jmp     10[R5]", false, 0},
        {"jmp     #5", false, 0},
        {"jmp     201000 ", false, 0},
    };
    for (const auto& c : cases) {
        addresses_t targets{1};
        EXPECT_EQ(rec::match_target(targets, c.text), c.matches) << c.text;
        const addresses_t expected = c.matches ? addresses_t{1, c.target} : addresses_t{1};
        EXPECT_EQ(targets, expected) << c.text;
    }
}

// A small program of every kind: the listing shows it exactly.
TEST(analyse_v60, golden_listing_and_code_map)
{
    image_t image;
    image.at(0xFFFFF0).jmp_absolute(0x200000);
    image.at(0x200000).bsr(0x200020).bne(0x200008).nop().rsr();
    // The same seven bytes the disassembler table decodes as "mov.b 201000, R3".
    image.at(0x200008).emit({0x09, 0x23, 0xF3, 0x00, 0x10, 0x20, 0x00}).br(0x200000);
    image.at(0x200020).emit({0x87, 0x22, 0xE5}).ret();
    rec::code_map map;
    map.entries = {0x200000};
    const auto a = rec::analyse(image.bytes, map, true);

    temp_file listing("analyse_listing.txt");
    rec::write_listing(a, listing.path());
    EXPECT_EQ(listing.read(), "F 200000\n"
                              "I 200000 3 call 200020 ; bsr     200020\n"
                              "I 200003 3 branch 200008 ; bne     200008\n"
                              "I 200006 1 normal ; nop\n"
                              "I 200007 1 ret ; rsr\n"
                              "I 200008 7 normal ; mov.b   201000, R3\n"
                              "I 20000f 3 jump 200000 ; br      200000\n"
                              "F 200020\n"
                              "I 200020 3 normal ; test1   #5, R2\n"
                              "I 200023 2 ret ; ret     #0\n"
                              "F fffff0\n"
                              "I fffff0 6 jump 200000 ; jmp     200000\n"
                              "I 200000 3 call 200020 ; bsr     200020\n"
                              "I 200003 3 branch 200008 ; bne     200008\n"
                              "I 200006 1 normal ; nop\n"
                              "I 200007 1 ret ; rsr\n"
                              "I 200008 7 normal ; mov.b   201000, R3\n"
                              "I 20000f 3 jump 200000 ; br      200000\n");

    temp_file written("analyse_map.txt");
    rec::write_code_map(a, written.path());
    EXPECT_EQ(written.read(), "# Quorren (Torvik) code map for the on-device recompiler: where the functions start\n"
                              "# and where the indirect jumps and calls lead. Addresses only, nothing from the ROM.\n"
                              "entry 200000\n"
                              "entry 200020\n"
                              "entry fffff0\n");
}

// Both paths lie in a folder that does not exist. The test only needs both calls to return without
// throwing or crashing.
TEST(analyse_v60, writers_do_nothing_without_a_file)
{
    const auto a = rec::analyse({}, {}, true);
    rec::write_listing(a, ::testing::TempDir() + "no/such/folder/listing.txt");
    rec::write_code_map(a, ::testing::TempDir() + "no/such/folder/map.txt");
    SUCCEED();
}

// Functions with straight code, backward branches, calls and jump tables whose
// targets only the code map knows, placed one after another. Transfers land on
// instruction starts only: random bytes read as code could lead anywhere.
struct program_t {
    image_t image;
    rec::code_map map;
};

// Each function gets a 0x100-byte slot from 0x200000 and is filled with random pieces until fewer
// than 13 bytes remain before slot + 0xF0, then ends with rsr. About two in three slots become map
// entries. Each slot also adds one instruction start to pcs. The reset code bsr's to a short
// routine at 0xFFFFF8.
program_t random_program(unsigned seed, int functions)
{
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return std::uint32_t(rng() % n); };
    program_t p;
    p.image.at(0xFFFFF0).bsr(0xFFFFF8).rsr();
    p.image.at(0xFFFFF8).nop().ret();
    std::vector<std::uint32_t> starts;
    for (int f = 0; f < functions; ++f)
        starts.push_back(0x200000 + 0x100 * f);
    for (int f = 0; f < functions; ++f) {
        image_t& im = p.image.at(starts[f]);
        const std::uint32_t end = starts[f] + 0xF0;
        std::vector<std::uint32_t> labels;
        // The longest piece is the 8-byte absolute call. Adding it and the closing rsr at the
        // latest start, end - 13, still stops 4 bytes short of end, so no function runs into the
        // next slot.
        while (im.here() + 12 < end) {
            labels.push_back(im.here());
            switch (pick(8)) {
            // labels already holds the current address, so a bne may target itself or any earlier
            // instruction start, never the middle of an instruction.
            case 0: im.bne(labels[pick(std::uint32_t(labels.size()))]); break;
            case 1: im.bsr(starts[pick(functions)]); break;
            case 2: im.call_absolute(starts[pick(functions)]); break;
            case 3: {
                const std::uint32_t source = im.here();
                im.jmp_register(pick(8));
                // The jmp's map edge leads to a random label and to its own fall-through address,
                // the one just past the two-byte jmp.
                p.map.edges[source] = {labels[pick(std::uint32_t(labels.size()))], im.here()};
                break;
            }
            case 4: im.emit({0x09, 0x23, 0xF3, 0x00, 0x10, 0x20, 0x00}); break;
            default: im.nop(); break;
            }
        }
        im.rsr();
        if (pick(3) != 0)
            p.map.entries.insert(starts[f]);
        if (!labels.empty())
            p.map.pcs.insert(labels[pick(std::uint32_t(labels.size()))]);
    }
    return p;
}

// The map written from the first analysis, read back alone, must reproduce every body in the same
// order. The size check makes sure each seed produced a program worth comparing.
TEST(analyse_v60, analysing_the_written_map_gives_the_same_bodies)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const program_t p = random_program(seed, 40);
        const auto first = rec::analyse(p.image.bytes, p.map, true);
        temp_file file("analyse_roundtrip.txt");
        rec::write_code_map(first, file.path());
        rec::code_map again;
        ASSERT_TRUE(rec::read_code_map(again, file.path()));
        const auto second = rec::analyse(p.image.bytes, again, true);

        ASSERT_GT(first.bodies.size(), 5u);
        ASSERT_EQ(first.bodies.size(), second.bodies.size()) << "seed " << seed;
        for (std::size_t i = 0; i < first.bodies.size(); ++i) {
            EXPECT_EQ(first.bodies[i].entry, second.bodies[i].entry) << "seed " << seed;
            EXPECT_EQ(first.bodies[i].pcs, second.bodies[i].pcs) << "seed " << seed;
        }
    }
}

} // namespace
