/*
 * Holds kEnvironmentNames, the manual page and the source tree to one another by reading the files
 * as text under ZR_SOURCE_DIR. One test compares the list with the page in both directions. The
 * other collects the names that sources and scripts look up and requires each to be listed; it
 * does not notice a listed name that nothing reads. The patterns see literal text only, so a name
 * put together at run time goes unseen.
 */
#include "runtime/platform/environment_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> ListedNames() {
  std::set<std::string> names;
  for (std::string_view name : kEnvironmentNames) {
    // emplace reports false for a name already in the set; without this check the set would
    // silently merge a repeated entry.
    EXPECT_TRUE(names.emplace(name).second) << name << " is listed twice";
  }
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names the ENVIRONMENT section of the files page describes: the bold
// names on its term lines (the lines that are not indented).
std::set<std::string> NamesOnThePage(const std::string& page) {
  std::set<std::string> names;
  std::istringstream lines(page);
  std::string line;
  bool in_section = false;
  const std::regex bold_name(R"(\*([A-Z_][A-Z0-9_]*)\*)");
  while (std::getline(lines, line)) {
    // Only a line starting with "# " opens or closes the section. A "## " subheading does not
    // match, so the names below it still count.
    if (line.rfind("# ", 0) == 0) {
      in_section = line == "# ENVIRONMENT";
      continue;
    }
    if (!in_section || line.empty() || line[0] == '\t') continue;
    for (std::sregex_iterator it(line.begin(), line.end(), bold_name), end; it != end; ++it) {
      names.insert((*it)[1]);
    }
  }
  return names;
}

TEST(EnvironmentNamesTest, TheFilesPageDescribesEveryListedNameAndNoOther) {
  const std::string page = ReadFile(fs::path(ZR_SOURCE_DIR) / "man" / "keepsake.5.scd");
  // ReadFile gives an empty text for a file it cannot open, so this tells a missing page from one
  // that lacks names.
  ASSERT_FALSE(page.empty()) << "man/keepsake.5.scd cannot be read";
  const std::set<std::string> listed = ListedNames();
  const std::set<std::string> described = NamesOnThePage(page);
  for (const std::string& name : listed) {
    EXPECT_TRUE(described.count(name)) << name << " is not described under ENVIRONMENT";
  }
  for (const std::string& name : described) {
    EXPECT_TRUE(listed.count(name)) << name << " is described but not in kEnvironmentNames";
  }
}

// Every variable the programs' sources look up (getenv, the Environment's
// Get, Find and Has with a literal name, a k...Variable constant, and ${NAME}
// in the installed scripts) is in the list.
TEST(EnvironmentNamesTest, EveryNameTheSourcesLookUpIsListed) {
  const std::set<std::string> listed = ListedNames();
  // The first group catches a literal in a call, as in getenv("HOME"); the second catches a
  // constant, as in kSomeVariable = "HOME". A match fills just one of them.
  const std::regex in_code(
      R"re((?:getenv|\.Get|\.Find|\.Has)\(\s*"([A-Z_][A-Z0-9_]*)"\s*\))re"
      R"re(|k\w*Variable\w*\s*=\s*"([A-Z_][A-Z0-9_]*)")re");
  const std::regex in_script(R"re(\$\{?([A-Z_][A-Z0-9_]*))re");
  const std::set<std::string> shell_own = {"BASH_SOURCE"};
  int files = 0;
  for (const char* top : {"runtime", "apps", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZR_SOURCE_DIR) / top)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      const std::string name = path.filename().string();
      const std::string extension = path.extension().string();
      // Tests and fuzz targets may use made-up names, so they are left out.
      if (name.find("_test") != std::string::npos || name.find("_fuzz") != std::string::npos) {
        continue;
      }
      const std::string text = ReadFile(path);
      const bool code = extension == ".cpp" || extension == ".h";
      // Scripts are recognised by having no extension and starting with "#!".
      const bool script = !code && extension.empty() && text.rfind("#!", 0) == 0;
      if (!code && !script) continue;
      ++files;
      const std::regex& pattern = code ? in_code : in_script;
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        const std::string variable = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        if (script && shell_own.count(variable)) continue;
        EXPECT_TRUE(listed.count(variable))
            << path.string() << " reads " << variable << ", which kEnvironmentNames lacks";
      }
    }
  }
  // A scan that found no files would make no checks and pass, so a minimum count is required.
  EXPECT_GT(files, 50) << "the sources were not found under " << ZR_SOURCE_DIR;
}

}  // namespace
}  // namespace zr::platform
