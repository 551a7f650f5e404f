// Executable memory for generated code: each block is mapped writable, filled,
// then switched to read+execute before anyone runs it. A page is never
// writable and executable at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace x64 {

// Maps a block, copies size bytes of code into it and seals it read+execute.
// Returns the code's address, or null when the system refuses memory.
void* publish_code(const std::uint8_t* code, std::size_t size);

// Unmaps a block that publish_code returned; null is ignored.
void free_code(void* code);

// Test seam: after n more successful blocks every publish fails; -1 (the
// default) never fails.
void fail_publish_after(int n);

} // namespace x64
