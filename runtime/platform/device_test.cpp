/*
 * Checks how device names such as PRN, LPT1 and CON are resolved, opened, written and closed. Each
 * test builds its own Environment and passes it in, so printer variables set for the person
 * running the tests have no effect. Files, and the small commands standing in for a printer
 * program, live in a directory made before each test and removed after it. Tests that check
 * printed text write through an OutputDevice, close it and only then read the destination back,
 * because output may still be on its way until Close returns.
 */
#include "runtime/platform/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/platform/file.h"

namespace zr::platform {
namespace {

// A temporary directory of the test's own, removed at the end.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and dir_ may only be copied from it after the call has succeeded.
    std::string pattern = ::testing::TempDir() + "device_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // An environment with a PATH that finds the shell tools and, when given,
  // a directory holding an "lp" command.
  static Environment WithPath(const std::string& extra = "") {
    // Starts from an empty environment rather than the process's own, so only PATH and what a test
    // sets itself can decide the result.
    Environment env;
    // The extra directory goes first, so an "lp" made by the test is found before one installed in
    // /usr/bin.
    env.Set("PATH", (extra.empty() ? "" : extra + ":") + "/usr/bin:/bin");
    return env;
  }
  void MakeCommand(const std::string& name) const {
    const std::string path = Path(name);
    // The command reads its input to the end, so a writer does not meet a closed pipe. The unnamed
    // stream is closed at the end of this statement, before the mode is changed.
    std::ofstream(path) << "#!/bin/sh\ncat > /dev/null\n";
    ::chmod(path.c_str(), 0755);
  }
  std::string dir_;
};

TEST_F(DeviceTest, NamesResolveToTheirDestinations) {
  MakeCommand("lp");
  Environment with_lp = WithPath(dir_);
  Environment set = WithPath();
  set.Set("ZRPRN", "|cat > out.txt");
  set.Set("ZRLPT1", "/tmp/printer.txt");
  set.Set("ZRLPT2", "  |lpr -P second");
  using Kind = DeviceTarget::Kind;
  // The rows pair a typed name with an environment. Case and a trailing colon make no difference,
  // a leading "|" in a variable (even after spaces) marks a command, and "lp" is the fallback for
  // PRN and LPT1 but not for LPT2.
  struct Case {
    const char* name;
    const Environment* env;
    Kind kind;
    const char* where;
  } cases[] = {
      {"CON", &set, Kind::kConsole, ""},
      {"con:", &set, Kind::kConsole, ""},
      {"PRN", &set, Kind::kCommand, "cat > out.txt"},
      {"lpt1", &set, Kind::kFile, "/tmp/printer.txt"},
      {"LPT2:", &set, Kind::kCommand, "lpr -P second"},
      {"PRN", &with_lp, Kind::kCommand, "lp"},
      {"LPT1", &with_lp, Kind::kCommand, "lp"},
      {"LPT2", &with_lp, Kind::kUnset, ""},
      {"REPORT.TXT", &set, Kind::kFile, "REPORT.TXT"},
      {"|rm -rf /", &set, Kind::kFile, "|rm -rf /"},  // a typed name never runs a command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceTarget t = ResolveDevice(c.name, *c.env);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.where, c.where);
  }
  Environment bare;
  // With no "lp" anywhere on PATH the fallback is gone too, so even PRN has no destination.
  bare.Set("PATH", dir_ + "/none");
  EXPECT_EQ(ResolveDevice("PRN", bare).kind, Kind::kUnset);
}

TEST_F(DeviceTest, AnUnsetPrinterCannotBeOpened) {
  Environment bare;
  bare.Set("PATH", Path("none"));
  OutputDevice device;
  EXPECT_EQ(device.Open("LPT2", bare, nullptr), kErrPathNotFound);
  EXPECT_FALSE(device.is_open());
}

TEST_F(DeviceTest, FilesAreCreatedAndWritten) {
  OutputDevice device;
  ASSERT_EQ(device.Open(Path("out.txt"), Environment{}, nullptr), 0);
  EXPECT_EQ(device.Write("line 1\r\n"), 0);
  EXPECT_EQ(device.Write("line 2\r\n"), 0);
  EXPECT_EQ(device.Close(), 0);
  EXPECT_EQ(Read(Path("out.txt")), "line 1\nline 2\n");
  EXPECT_EQ(device.Open(Path("missing/out.txt"), Environment{}, nullptr), kErrFileNotFound);
}

// Files and printers get UTF-8 with line feeds by default, the system's own
// bytes with ZRPRNCODE=437; a line end split over two writes, and a
// carriage return left at the end, come out whole.
TEST_F(DeviceTest, PrintedTextIsUtf8WithLineFeedsUnlessCodePage437IsAsked) {
  // Byte 0x82 must come out as the two bytes C3 A9 in UTF-8, while the control bytes 0C and 1B
  // pass unchanged. The final \r is completed by the \n that starts the next write, so the pair
  // becomes a single \n; the \r after "end" has no partner and stays.
  const std::string line = "Napol\x82on \xCD\xCD\xCD 12\xF8 \x0C\x1B(s3B\r";
  struct Case {
    const char* code;  // ZRPRNCODE, nullptr: unset
    std::string expected;
  } cases[] = {
      {nullptr, "Napol\xC3\xA9on \xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 12\xC2\xB0 \x0C\x1B(s3B\nend\r"},
      {"utf-8", "Napol\xC3\xA9on \xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 12\xC2\xB0 \x0C\x1B(s3B\nend\r"},
      {"437", line + "\nend\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code == nullptr ? "unset" : c.code);
    Environment env;
    if (c.code != nullptr) env.Set("ZRPRNCODE", c.code);
    OutputDevice device;
    // Each case opens the same path again, so the comparison below also needs Open to discard what
    // the previous case wrote.
    ASSERT_EQ(device.Open(Path("out.txt"), env, nullptr), 0);
    EXPECT_EQ(device.Write(line), 0);
    EXPECT_EQ(device.Write("\nend\r"), 0);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_EQ(Read(Path("out.txt")), c.expected);
  }
}

// A printer whose destination is a file is ready whichever printer it is,
// even when LPT1 has no destination at all.
TEST_F(DeviceTest, APrinterPrintingToAFileIsReady) {
  Environment env;
  env.Set("PATH", Path("none"));  // no lp
  env.Set("ZRPRN", Path("printed file.txt"));
  EXPECT_TRUE(DeviceReady("PRN", env));
  EXPECT_TRUE(DeviceReady("prn:", env));
  // ZRPRN speaks for PRN only: LPT1 does not borrow its file.
  EXPECT_FALSE(DeviceReady("LPT1", env));
  EXPECT_FALSE(PrinterPortReady(env));
  env.Set("ZRLPT2", Path("none/lpt2.txt"));
  EXPECT_FALSE(DeviceReady("LPT2", env));
}

TEST_F(DeviceTest, CommandsGetTheOutputThroughAPipe) {
  Environment env = WithPath();
  env.Set("ZRLPT1", "|cat > '" + Path("printed.txt") + "'");
  OutputDevice device;
  ASSERT_EQ(device.Open("LPT1", env, nullptr), 0);
  EXPECT_EQ(device.Write("to the printer\r\n"), 0);
  // Close has to wait for the command to finish; otherwise the file could be read before cat had
  // written it.
  EXPECT_EQ(device.Close(), 0);
  EXPECT_EQ(Read(Path("printed.txt")), "to the printer\n");
}

TEST_F(DeviceTest, ACommandThatEndsGivesAWriteFaultNotASignal) {
  Environment env = WithPath();
  env.Set("ZRPRN", "|exit 3");
  OutputDevice device;
  // Starting the shell succeeds even though the command exits at once, so the failure can first
  // show in Write or Close.
  ASSERT_EQ(device.Open("PRN", env, nullptr), 0);
  // More than a pipe holds: the write meets the closed pipe.
  const std::string block(1 << 20, 'x');
  // The block is 1,048,576 bytes. Were SIGPIPE left to its default action, the test program would
  // end here instead of getting an error code.
  EXPECT_EQ(device.Write(block), kErrWriteFault);
  EXPECT_EQ(device.Close(), kErrWriteFault);
}

TEST_F(DeviceTest, TheFirstPrinterPortIsReadyWhenItsDestinationCanBeWritten) {
  MakeCommand("lp");
  struct Case {
    const char* what;
    std::string lpt1;  // "" leaves ZRLPT1 unset
    std::string path_extra;
    bool ready;
  } cases[] = {
      {"a file that can be made", Path("lpt1.txt"), "", true},
      {"a file in a missing directory", Path("none/lpt1.txt"), "", false},
      {"a command that exists", "|cat", "", true},
      {"a command that does not exist", "|no-such-printer-command", "", false},
      {"unset, with lp", "", dir_, true},
      {"unset, without lp", "", Path("none"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    // A path_extra replaces the whole PATH instead of extending it, so an "lp" installed on the
    // machine cannot make the "without lp" row ready.
    env.Set("PATH", c.path_extra.empty() ? "/usr/bin:/bin" : c.path_extra);
    if (!c.lpt1.empty()) env.Set("ZRLPT1", c.lpt1);
    EXPECT_EQ(PrinterPortReady(env), c.ready);
  }
}

TEST_F(DeviceTest, ConsoleOutputGoesToTheWriter) {
  // Declared before the device, so it outlives the device that holds a writer referring to it.
  std::string shown;
  OutputDevice device;
  ASSERT_EQ(device.Open("CON", Environment{}, [&](std::string_view t) {
    shown += t;
    return 0;
  }), 0);
  EXPECT_EQ(device.Write("on screen"), 0);
  EXPECT_EQ(shown, "on screen");
  EXPECT_EQ(device.Open("CON", Environment{}, nullptr), kErrInvalidFunction);
}

}  // namespace
}  // namespace zr::platform
