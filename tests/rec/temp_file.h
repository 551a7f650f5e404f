/*
 * Gives a test a file path in gtest's temporary folder, with the process id in its name so runs in
 * different processes stay apart. The file is removed when the object is built and again when it
 * is destroyed; write and read move the whole contents in binary.
 */
#pragma once

// A file in the system's temporary folder, removed when the test is done.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class temp_file {
public:
    explicit temp_file(const std::string& name)
        : m_path(::testing::TempDir() + "qn_" + std::to_string(::getpid()) + "_" + name)
    {
        // Removes anything already at the path, so a read before any write finds no old contents.
        std::remove(m_path.c_str());
    }
    ~temp_file() { std::remove(m_path.c_str()); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;

    const std::string& path() const { return m_path; }

    void write(const std::string& contents) const
    {
        std::ofstream(m_path, std::ios::binary) << contents;
    }

    std::string read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string m_path;
};
