// Blocks carry their mapping size in a small header in front of the code, so
// free_code needs only the code address.
#include "exec_memory.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace x64 {

namespace {

// Code starts this far into the mapping; the first sizeof(size_t) bytes hold the mapping length
// that free_code unmaps.
constexpr std::size_t header_size = 16;
// Successful publishes left before every publish fails; -1 never reaches 0, and 0 makes
// publish_code fail at once.
int publish_budget = -1;

std::size_t page_size()
{
	static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
	return size;
}

} // namespace

void fail_publish_after(int n)
{
	publish_budget = n;
}

void* publish_code(const std::uint8_t* code, std::size_t size)
{
	if (publish_budget == 0)
		return nullptr;
	const std::size_t page = page_size();
	// Header plus code, rounded up to whole pages; e.g. 100 bytes of code with 4096-byte pages
	// maps 4096.
	const std::size_t total = (header_size + size + page - 1) / page * page;
	void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (map == MAP_FAILED)
		return nullptr;
	auto* base = static_cast<std::uint8_t*>(map);
	std::memcpy(base, &total, sizeof total);
	if (size)
		std::memcpy(base + header_size, code, size);
	// Sealed only after the copy, so the page is never writable and executable at once; if sealing
	// fails the mapping is released.
	if (mprotect(map, total, PROT_READ | PROT_EXEC) != 0) {
		munmap(map, total);
		return nullptr;
	}
	// Only a block that was really published uses up the budget.
	if (publish_budget > 0)
		publish_budget--;
	return base + header_size;
}

void free_code(void* code)
{
	if (!code)
		return;
	auto* base = static_cast<std::uint8_t*>(code) - header_size;
	std::size_t total;
	std::memcpy(&total, base, sizeof total);
	munmap(base, total);
}

} // namespace x64
