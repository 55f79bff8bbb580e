/*
 * Checks how a program path is split and in which order the search path lists its directories. The
 * two are linked: the program's directory, in the form the split yields, is an input of
 * SearchPath::Build.
 */
#include "runtime/foundation/program_location.h"

#include <gtest/gtest.h>

#include "runtime/foundation/search_path.h"

namespace zr::foundation {
namespace {

TEST(ProgramLocationTest, SplitsIntoDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // Covers a dot in a directory, which must not start an extension, a leading dot, several dots
  // and a file directly under the root.
  const Case cases[] = {
      {"/opt/keepsake/bin/keepsake", "/opt/keepsake/bin/", "KEEPSAKE", ""},
      {"/usr/bin/qx.bin", "/usr/bin/", "QX", ".bin"},
      {"/a.b/salvo", "/a.b/", "SALVO", ""},
      {"/x/.hidden", "/x/", ".HIDDEN", ""},
      {"/x/report-sheet.v2.exe", "/x/", "REPORT-SHEET.V2", ".exe"},
      {"/zr", "/", "ZR", ""},
  };
  for (const Case& c : cases) {
    const ProgramLocation loc = SplitProgramPath(c.path);
    EXPECT_EQ(loc.path, c.path);
    EXPECT_EQ(loc.directory, c.directory) << c.path;
    EXPECT_EQ(loc.name, c.name) << c.path;
    EXPECT_EQ(loc.extension, c.extension) << c.path;
  }
}

TEST(SearchPathTest, OrderIsZrpathThenPathThenProgramDirectoryThenShare) {
  // PATH holds an empty entry between its two colons, which must be dropped.
  platform::Environment env({{"ZRPATH", "/z1;/z2:/z3"}, {"PATH", "/usr/bin::/bin;x"}});
  const SearchPath path = SearchPath::Build(env, "/opt/ks/bin/");
  EXPECT_EQ(path.directories(), (std::vector<std::string>{"/z1", "/z2", "/z3", "/usr/bin", "/bin;x",
                                                           "/opt/ks/bin/", "/opt/ks/share/keepsake/"}))
      << "';' separates only in ZRPATH";
  EXPECT_EQ(path.Text(), "/z1:/z2:/z3:/usr/bin:/bin;x:/opt/ks/bin/:/opt/ks/share/keepsake/");
  const SearchPath bare = SearchPath::Build(platform::Environment(), "/p/");
  // The share directory lies beside the program's own: "/p/" gives "/share/keepsake/".
  EXPECT_EQ(bare.directories(), (std::vector<std::string>{"/p/", "/share/keepsake/"}));
}

}  // namespace
}  // namespace zr::foundation
