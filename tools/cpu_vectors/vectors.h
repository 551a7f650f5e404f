#pragma once
// Shared plumbing of the vector runner: each processor supplies a function
// that runs one test file and counts its results.
#include "json.h"

#include <string>

struct vector_counts {
    long passed = 0;
    long failed = 0;
    long skipped = 0;
};

// Runs every test in one parsed file; prints one line per failure (at most a few).
using vector_file_runner = void (*)(const std::string& file_name, const json::value& tests,
                                    vector_counts& counts);

void run_z80_file(const std::string& file_name, const json::value& tests, vector_counts& counts);
void run_m68000_file(const std::string& file_name, const json::value& tests, vector_counts& counts);
