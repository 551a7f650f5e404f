#pragma once
// The emulated arcade board: memory map, interrupt controller, timers, sound
// latch and the per-line frame scheduler. It is the V60's bus.
#include "regions.h"
#include "v60_cpu.h"
#include "video/bitmap.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class io_board;
class tkaudio;

class torvik final : public v60_bus {
public:
    using regions = torvik_regions;

    // Tile and character RAM; the renderer decodes its tilemaps from them.
    struct tile_state {
        std::vector<uint16_t> char_ram;  // 0x40000 words at 0x780000
        std::vector<uint16_t> tile_ram;  // 0x8000 words at 0x700000
        bool dirty = true;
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
    void create_tgp_lle();
    void reset_tgp_lle();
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

    // The game's EEPROM header (words 0 and 1). The arcade set's real value is
    // not known to this program; tests may set their own.
    static constexpr uint16_t eeprom_header[2] = {0x514E, 0x5345};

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

    // Sizes the memory map reads; shorter regions are padded to them.
    static constexpr size_t maincpu_size = 0x1800000;
    static constexpr size_t copro_tables_size = 0x40000;
};
