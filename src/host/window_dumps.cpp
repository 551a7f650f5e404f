/*
 * Reads the rendered window back as XRGB pixels and writes it as PNG, either once through
 * dump_window or, in input_dumps, around the first change of the board's inputs. frame_inputs
 * watches the inputs each frame; presenting keeps the last two frames before a change and, once
 * one is seen, writes those and the following frames until m_after + 2 files exist.
 */
#include "window_dumps.h"

#include "host_state.h"
#include "png_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool read_back_window(host_state& host, window_pixels_t& out)
{
    int lw = 0, lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_GetRenderLogicalPresentation(host.renderer, &lw, &lh, &mode);
    // Logical presentation is switched off so the read covers the whole output, and restored
    // before the result is checked so a failed read doesn't leave it off.
    SDL_SetRenderLogicalPresentation(host.renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    SDL_Surface* read = SDL_RenderReadPixels(host.renderer, nullptr);
    SDL_SetRenderLogicalPresentation(host.renderer, lw, lh, mode);
    if (!read) return false;
    SDL_Surface* rgb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888);
    SDL_DestroySurface(read);
    if (!rgb) return false;
    out.width = rgb->w;
    out.height = rgb->h;
    out.xrgb.resize(size_t(rgb->w) * size_t(rgb->h));
    for (int y = 0; y < rgb->h; y++) {
        // Rows are copied one at a time because the pitch may exceed the width times four bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            size_t(y) * size_t(rgb->pitch));
        std::copy(row, row + rgb->w, out.xrgb.begin() + ptrdiff_t(y) * rgb->w);
    }
    SDL_DestroySurface(rgb);
    return true;
}

void dump_window(host_state& host, const char* path)
{
    window_pixels_t w;
    if (read_back_window(host, w)) write_png(path, w.xrgb.data(), w.width, w.height);
}

void input_dumps::frame_inputs(const uint8_t inputs[3])
{
    if (!m_after || m_changed) return;
    // The first call only records; once a change is seen nothing more is compared.
    m_changed = m_have_inputs && std::memcmp(inputs, m_inputs, 3) != 0;
    std::memcpy(m_inputs, inputs, 3);
    m_have_inputs = true;
}

void input_dumps::presenting(host_state& host, int present)
{
    if (!m_after || m_written >= m_after + 2) return;
    kept_t k;
    k.present = present;
    k.frame = host.board->frame_count;
    std::memcpy(k.inputs, host.board->inputs, 3);
    if (!read_back_window(host, k.window)) return;
    if (!m_changed) {
        // Only the two most recent frames before the change are kept.
        if (m_before.size() == 2) m_before.erase(m_before.begin());
        m_before.push_back(std::move(k));
        return;
    }
    if (m_written == 0) {
        // Numbered as if two were kept, so that the first after the change is 2.
        m_written = 2 - int(m_before.size());
        for (const kept_t& b : m_before) write(b);
        m_before.clear();
    }
    write(k);
}

void input_dumps::write(const kept_t& k)
{
    char path[64];
    std::snprintf(path, sizeof path, "build/input_dump_%d.png", m_written);
    write_png(path, k.window.xrgb.data(), k.window.width, k.window.height);
    std::fprintf(stderr, "input dump %d: present %d frame %llu inputs %02x %02x %02x\n", m_written, k.present,
                 static_cast<unsigned long long>(k.frame), k.inputs[0], k.inputs[1], k.inputs[2]);
    m_written++;
}
