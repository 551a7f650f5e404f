#pragma once
// Info-ZIP's zip and the project's own tools, run by the host file tests with
// a deadline; a failure shows the command's output.

#include "program_run.h"

#include <gtest/gtest.h>

#include <string>

// A shell command line, to its end.
inline testing::AssertionResult run_shell(const std::string& command)
{
    return run_tool({"/bin/sh", "-c", command});
}

// Runs Info-ZIP's zip in folder: `zip -q -X <options> <archive> <files>`.
inline void run_zip(const std::string& folder, const std::string& options,
                    const std::string& archive, const std::string& files)
{
    ASSERT_TRUE(run_shell("cd '" + folder + "' && zip -q -X " + options + " '" + archive + "' " + files));
}
