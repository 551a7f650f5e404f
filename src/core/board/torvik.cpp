// Construction and destruction of the board.
#include "torvik.h"

#include "io/io_board.h"
#include "sound/tkaudio.h"
#include "tgp_lle.h"

#include <cstdlib>

torvik::torvik(regions&& r) : rom(std::move(r)), cpu(*this) {
    // Regions shorter than the memory map reads are padded once here, so no
    // access can run past them: unmapped ROM reads as 0xFF like an empty
    // EPROM, the geometry tables as zero words.
    if (rom.maincpu.size() < maincpu_size) rom.maincpu.resize(maincpu_size, 0xFF);
    if (rom.copro_tables.size() < copro_tables_size) rom.copro_tables.resize(copro_tables_size, 0);

    tiles.char_ram.assign(0x40000, 0);
    tiles.tile_ram.assign(0x8000, 0);
    tiles.dirty = true;

    backup_ram.assign(0x10000, 0xFF);
    work_ram.assign(0x40000, 0);
    list_ram[0].assign(0x8000, 0);
    list_ram[1].assign(0x8000, 0);
    palette_ram.assign(0x2000, 0);
    xlat_ram.assign(0x6000, 0);
    tgp_ram.assign(0x8000, 0);

    list_data[0] = list_ram[0].data();
    list_data[1] = list_ram[1].data();
    palette_data = palette_ram.data();
    xlat_data = xlat_ram.data();
    polygons_data = rom.polygons.data();
    copro_tables_data = rom.copro_tables.data();

    cpu.m_irq_ack = [this] { return acknowledge_irq(); };
    tgp_in.notify = [this] { tgp_dispatch(); };

    screen.resize(496, 384);
    video_start();

    if (!rom.tgp_program.empty() && !std::getenv("QN_TGP_SIM")) create_tgp_lle(rom.tgp_program);
    if (!rom.ioboard.empty() && !std::getenv("QN_IO_STANDIN")) create_io_board();
}

// The owned parts are released in the reverse order of their declaration,
// which puts the geometry processor and the I/O and sound boards before the
// RAMs and the regions they may point into.
torvik::~torvik() = default;
