// Helpers shared by tests throughout the suite: a scratch directory of the
// running test, and a built program run as a user runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "runtime/platform/process.h"

namespace zr::platform::testing {

// A new, empty directory for the running test under the temporary
// directory, named prefix + suite + "_" + test name (a parameterised test's
// "/" made "_") + "_" + the process number, which keeps apart the same test
// run from two checkouts at the same time. Whatever stood there is removed.
inline std::filesystem::path MakeTestDirectory(std::string_view prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = std::string(prefix) + info->test_suite_name() + "_" + info->name();
  for (char& c : leaf) {
    if (c == '/') c = '_';
  }
  leaf += "_" + std::to_string(::getpid());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / leaf;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The path of a program of the build (ZR_BUILD_DIR/bin/name), empty when
// ZR_BUILD_DIR is not set in the environment.
inline std::string BuiltProgram(const char* name) {
  const char* build = std::getenv("ZR_BUILD_DIR");
  return build ? std::string(build) + "/bin/" + name : std::string();
}

// True when the build has that program (a test of it is skipped otherwise).
inline bool IsBuilt(const char* name) {
  const std::string path = BuiltProgram(name);
  return !path.empty() && std::filesystem::exists(path);
}

// How a program ended and all it wrote on its standard output.
struct ProgramRun {
  ChildProcess::Status status;
  std::string out;
};

// Runs argv (argv[0] a path) to its end, with extra_env added to this
// process's environment; a program that cannot be started fails the test.
inline ProgramRun RunProgram(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& extra_env = {}) {
  ChildProcess child;
  std::string error;
  EXPECT_TRUE(child.Start(argv, extra_env, &error)) << error;
  ProgramRun run;
  run.out = child.ReadAll();
  run.status = child.Wait();
  return run;
}

}  // namespace zr::platform::testing
