/*
 * Runs OutputDirectory through Open, some writes and then Commit or Abandon, against real folders
 * in a scratch directory, and compares the tree that results with the one expected. The fixture's
 * helpers build an earlier site and write the new one, so most tests differ in what lies at the
 * destination beforehand or changes there during the run. Refusals are checked by their errno and
 * by the destination being as it was. Staging folders lie beside the destination, not in it, which
 * is why several tests also list the top folder.
 */
#include "runtime/platform/output_directory.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/suite_test_support.h"

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

// The rule of a small web site: index.html always, style.css, page-N.html,
// items/ and photos/ beside it.
OutputDirectoryRule SiteRule() {
  return {"index.html", [](std::string_view name) {
            // The prefix "page-" and the ending ".html" are five characters each, so more than 10
            // means something stands between them: "page-5.html" (11) passes, "page-.html" (10)
            // does not. What stands there is not checked to be a number. The size test must come
            // before the last substr, where size() - 5 would wrap round for a shorter name.
            return name == "index.html" || name == "style.css" || name == "items" ||
                   name == "photos" ||
                   (name.size() > 10 && name.substr(0, 5) == "page-" &&
                    name.substr(name.size() - 5) == ".html");
          }};
}

class OutputDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testing::MakeTestDirectory("zr_outdir_");
    // Spaces and a letter outside ASCII put such names into every path the tests build from top_.
    // It lies one level below scratch_, so a test can delete and remake it without losing the
    // scratch directory.
    top_ = scratch_ / "Web Katalog für Oma";
    fs::create_directories(top_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  std::string Path(const std::string& name) const { return (top_ / name).string(); }
  // Gives "" for a file that can't be opened, so a comparison with non-empty text also shows that
  // the file exists.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Makes missing parents and replaces earlier contents. It writes through a symbolic link at
  // path, so links are planted at names that get no later Put.
  static void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // An earlier site with a page the new one no longer has.
  static void OldSite(const fs::path& dir) {
    Put(dir / "index.html", "old index");
    Put(dir / "page-5.html", "old page 5");
    Put(dir / "items/1/7.html", "old item");
    fs::create_directories(dir / "photos");
  }
  // Writes the new site through out and commits it.
  static int NewSite(OutputDirectory& out) {
    // Folders come before the files in them, since WriteFile does not make parents. The first
    // error ends the run and is returned, with nothing committed.
    if (int err = out.MakeDirectory("items")) return err;
    if (int err = out.MakeDirectory("items/1")) return err;
    if (int err = out.WriteFile("items/1/2.html", "new item")) return err;
    if (int err = out.WriteFile("style.css", "")) return err;
    if (int err = out.WriteFile("index.html", "new index")) return err;
    return out.Commit();
  }
  static std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> names;
    // Links to folders are not entered. fs::relative resolves links before it compares, so a link
    // whose target exists is listed by the target's path as seen from dir, not by its own name.
    // Names alone are gathered; contents need Read.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      names.insert(fs::relative(e.path(), dir).string());
    }
    return names;
  }
  // Must list just what NewSite writes. It has no page-5.html and no photos, so anything of
  // OldSite that survived a commit shows up as a difference.
  static const std::set<std::string>& NewTree() {
    static const std::set<std::string> tree = {"index.html", "style.css", "items", "items/1",
                                               "items/1/2.html"};
    return tree;
  }
  // The names in the top folder (where the staging folders lie).
  std::set<std::string> TopNames() const {
    // Takes one level, with links under their own names, unlike Tree.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(top_)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path scratch_;
  fs::path top_;
};

// What happens to each kind of destination: where Open refuses, nothing
// there changes; where it accepts, the new site replaces it whole.
TEST_F(OutputDirectoryTest, EachKindOfDestination) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& top)> setup;
    const char* given;  // the path named, under the top folder
    int open_error;
    const char* foreign;  // foreign_entry() after a refusal
    // Null in the refused cases, where the loop goes on to the next case before reading it. It
    // differs from given where given ends in slashes or is a link: for "a link to a site" the path
    // named is "site", but the new tree must turn up in "real site".
    const char* replaced;  // the folder that then holds the new site
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "site", 0, "", "site"},
      {"missing with missing parents", [](const fs::path&) {}, "a b/c/site", 0, "", "a b/c/site"},
      {"missing, named with a slash", [](const fs::path&) {}, "site/", 0, "", "site"},
      {"empty", [](const fs::path& t) { fs::create_directories(t / "site"); }, "site", 0, "",
       "site"},
      {"earlier site", [](const fs::path& t) { OldSite(t / "site"); }, "site//", 0, "", "site"},
      {"foreign folder",
       [](const fs::path& t) { Put(t / "site/letter.txt", "keep"); }, "site", ENOTEMPTY, "",
       nullptr},
      {"site with a file of the user's",
       [](const fs::path& t) {
         // The marker is there and the rule accepts the other names, so notes.txt is the one entry
         // that stands in the way and foreign_entry() names it. A folder without the marker is
         // refused as a whole, with "".
         OldSite(t / "site");
         Put(t / "site/notes.txt", "mine");
       },
       "site", ENOTEMPTY, "notes.txt", nullptr},
      {"site names without the marker",
       [](const fs::path& t) { Put(t / "site/style.css", "css"); }, "site", ENOTEMPTY, "",
       nullptr},
      {"marker planted as a link",
       [](const fs::path& t) {
         // The marker's name is present and leads to a regular file, so a check that followed
         // links would take this folder for an earlier site.
         Put(t / "elsewhere/index.html", "not ours");
         fs::create_directories(t / "site");
         fs::create_symlink(t / "elsewhere/index.html", t / "site/index.html");
       },
       "site", ENOTEMPTY, "", nullptr},
      {"a file", [](const fs::path& t) { Put(t / "site", "a file"); }, "site", ENOTDIR, "",
       nullptr},
      {"under a file", [](const fs::path& t) { Put(t / "file", "a file"); }, "file/site", ENOTDIR,
       "", nullptr},
      {"a link to a site",
       [](const fs::path& t) {
         OldSite(t / "real site");
         fs::create_directory_symlink("real site", t / "site");
       },
       "site", 0, "", "real site"},
      {"a link to nothing",
       [](const fs::path& t) { fs::create_directory_symlink(t / "nowhere", t / "site"); }, "site",
       ENOENT, "", nullptr},
      {"a link to a file",
       [](const fs::path& t) {
         Put(t / "file", "a file");
         fs::create_symlink(t / "file", t / "site");
       },
       "site", ENOTDIR, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty top folder, so what one case leaves can't decide the next.
    fs::remove_all(top_);
    fs::create_directories(top_);
    c.setup(top_);
    // Taken after setup, so it holds what a refused Open has to leave, and a staging folder left
    // behind by the refusal would show as an extra name.
    const std::set<std::string> before = Tree(top_);
    OutputDirectory out(SiteRule());
    ASSERT_EQ(out.Open(Path(c.given)), c.open_error);
    if (c.open_error != 0) {
      EXPECT_EQ(out.foreign_entry(), c.foreign);
      EXPECT_EQ(Tree(top_), before);
      continue;
    }
    // The folder being filled is called "site" inside the staging folder even when the destination
    // has another name, as with the link to "real site".
    EXPECT_TRUE(fs::is_directory(out.staging_path() + "/site"));
    ASSERT_EQ(NewSite(out), 0);
    EXPECT_EQ(Tree(top_ / c.replaced), NewTree());
    EXPECT_EQ(Read(top_ / c.replaced / "index.html"), "new index");
    // Holds also where there was no earlier folder to remove, as in the "missing" cases.
    EXPECT_TRUE(out.removed_earlier());
    if (fs::is_symlink(top_ / c.given)) {  // the link stays a link, to the new site
      EXPECT_EQ(Read(top_ / c.given / "index.html"), "new index");
    }
    EXPECT_EQ(out.staging_path(), "");
    for (const std::string& name : TopNames()) {
      EXPECT_EQ(name.find(".staging-"), std::string::npos) << name;
    }
  }
}

TEST_F(OutputDirectoryTest, TheNewFolderTakesTheEarlierOnesPermissions) {
  fs::create_directories(top_ / "site");
  ::chmod(Path("site").c_str(), 0750);
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  ASSERT_EQ(NewSite(out), 0);
  struct stat st;
  ASSERT_EQ(::stat(Path("site").c_str(), &st), 0);
  // 0750 differs from the 0755 that a new folder gets under the common umask 022, so a match shows
  // that the mode was carried over. The mask drops the file type bits and keeps setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// Links planted inside the earlier site lead out of it: the new site never
// writes through them, and removing the earlier one removes the links only.
TEST_F(OutputDirectoryTest, PlantedLinksAreNeverWrittenOrRemovedThrough) {
  OldSite(top_ / "site");
  Put(top_ / "home/.bashrc", "the user's shell");
  Put(top_ / "elsewhere/7.html", "another's page");
  fs::remove(top_ / "site/index.html");
  // The links cover three positions: a file name that the new site writes too, a folder name that
  // it makes too, and an entry deeper down that is met when the earlier site is removed.
  fs::create_symlink(top_ / "home/.bashrc", top_ / "site/style.css");
  Put(top_ / "site/index.html", "old index");
  // The real folder has to go first, because a link can't be made where something already lies.
  fs::remove_all(top_ / "site/items");
  fs::create_directory_symlink(top_ / "elsewhere", top_ / "site/items");
  fs::create_symlink(top_ / "home/.bashrc", top_ / "site/photos/x.png");
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  ASSERT_EQ(NewSite(out), 0);
  EXPECT_EQ(Tree(top_ / "site"), NewTree());
  EXPECT_FALSE(fs::is_symlink(top_ / "site/style.css"));
  EXPECT_EQ(Read(top_ / "home/.bashrc"), "the user's shell");
  // Had items/1/2.html been written through the planted link, "1" and "1/2.html" would be here as
  // well; had the removal followed it, 7.html would be gone.
  EXPECT_EQ(Tree(top_ / "elsewhere"), std::set<std::string>{"7.html"});
  EXPECT_EQ(Read(top_ / "elsewhere/7.html"), "another's page");
}

TEST_F(OutputDirectoryTest, AnAbandonedOrFailedRunLeavesTheDestinationAsItWas) {
  OldSite(top_ / "site");
  const std::set<std::string> before = Tree(top_);
  {
    // No Commit and no Abandon: leaving the scope must clean up by itself.
    OutputDirectory out(SiteRule());
    ASSERT_EQ(out.Open(Path("site")), 0);
    ASSERT_EQ(out.WriteFile("index.html", "half"), 0);
  }
  EXPECT_EQ(Tree(top_), before);
  // A full disk part-way.
  Put(top_ / "room", "20\n");
  ::setenv("ZR_DISK_ROOM", Path("room").c_str(), 1);
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  // Ten bytes fit in the room of 20. The next sixteen would make 26, so that write fails with
  // ENOSPC.
  EXPECT_EQ(out.WriteFile("style.css", "0123456789"), 0);
  EXPECT_EQ(out.WriteFile("index.html", "0123456789abcdef"), ENOSPC);
  ::unsetenv("ZR_DISK_ROOM");
  // out is still alive here, so its staging folder has to be given up before the trees are
  // compared. The room file goes too, as it was made after "before" was taken.
  out.Abandon();
  fs::remove(top_ / "room");
  EXPECT_EQ(Tree(top_), before);
  EXPECT_EQ(Read(top_ / "site/index.html"), "old index");
}

TEST_F(OutputDirectoryTest, FilesAreMadeNewAndFoldersOnce) {
  // Long enough that a copy which stopped after one small block would be noticed.
  Put(top_ / "photo source.png", std::string(200000, 'p'));
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  EXPECT_EQ(out.MakeDirectory("photos"), 0);
  EXPECT_EQ(out.MakeDirectory("photos"), 0);
  EXPECT_EQ(out.WriteFile("index.html", "one"), 0);
  // The refused second write must leave the first one's bytes, which the Read after Commit
  // confirms.
  EXPECT_EQ(out.WriteFile("index.html", "two"), EEXIST);
  EXPECT_EQ(out.WriteFile("items/1/2.html", "x"), ENOENT);
  EXPECT_EQ(out.CopyFile("photos/été.png", Path("photo source.png")), 0);
  // A failed copy does not spoil the run: the Commit below still succeeds.
  EXPECT_EQ(out.CopyFile("photos/gone.png", Path("no such photo.png")), ENOENT);
  // Asking again for a folder that exists gives 0, but a file under that name is an error.
  EXPECT_EQ(out.MakeDirectory("index.html"), EEXIST);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(Read(top_ / "site/index.html"), "one");
  EXPECT_EQ(Read(top_ / "site/photos/été.png"), std::string(200000, 'p'));
}

TEST_F(OutputDirectoryTest, ThreadsWriteFilesAtOnce) {
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  ASSERT_EQ(out.MakeDirectory("items"), 0);
  std::vector<std::thread> threads;
  // One slot for each thread, so the counts need no lock; they are read after the joins.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&out, &failures, t] {
      const std::string folder = "items/" + std::to_string(t + 1);
      if (out.MakeDirectory(folder) != 0) ++failures[t];
      for (int i = 0; i < 100; ++i) {
        // The text is the folder's own name, so bytes that landed in another thread's file could
        // be told apart.
        if (out.WriteFile(folder + "/" + std::to_string(i) + ".html", folder) != 0) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
  ASSERT_EQ(out.WriteFile("index.html", "i"), 0);
  ASSERT_EQ(out.Commit(), 0);
  // index.html, items, the 8 folders in it and 8 times 100 pages: 810 names.
  EXPECT_EQ(Tree(top_ / "site").size(), 1u + 1u + 8u + 800u);
  EXPECT_EQ(Read(top_ / "site/items/8/99.html"), "items/8");
}

// What a run that was killed left beside the destination is removed by the
// next one, and nothing else is: not a folder of a run still going, not one
// without the marker, not a link.
TEST_F(OutputDirectoryTest, LeftoversOfKilledRunsAndNothingElseAreRemoved) {
  OldSite(top_ / "site");
  auto staging = [this](const std::string& tail) { return top_ / (".site.staging-" + tail); };
  // A run killed after the exchange: its folder holds the earlier site.
  {
    OutputDirectory killed(SiteRule());
    ASSERT_EQ(killed.Open(Path("site")), 0);
    const fs::path left = killed.staging_path();
    // Copied while the run is open, so the copy has whatever a real staging folder holds, its
    // marker included. When the scope ends, the run removes its own folder and the copy stays as
    // the leftover.
    fs::copy(left, staging("KILLED"), fs::copy_options::recursive);
    OldSite(staging("KILLED") / "site");
  }
  // An empty folder counts as a leftover even without a marker. The names below each miss one
  // condition: no marker beside contents, a marker with other text, a link in place of a folder,
  // and a tail of eight characters where the removed ones have six.
  fs::create_directories(staging("EMPTY1"));
  Put(staging("NOMARK") / "site/index.html", "someone's");
  Put(staging("BADMRK") / "marker", "something else\n");
  Put(top_ / "target/keep.txt", "keep");
  fs::create_directory_symlink(top_ / "target", staging("LINKED"));
  Put(staging("TOOLONG7") / "marker", "x");
  OutputDirectory running(SiteRule());
  ASSERT_EQ(running.Open(Path("site")), 0);
  ASSERT_EQ(running.removed_leftovers(), 2);  // KILLED and EMPTY1
  const std::string running_staging = running.staging_path();

  // Opened while the first run still holds its staging folder, which must be neither counted nor
  // removed.
  OutputDirectory next(SiteRule());
  ASSERT_EQ(next.Open(Path("site")), 0);
  EXPECT_EQ(next.removed_leftovers(), 0);
  EXPECT_TRUE(fs::exists(running_staging));
  ASSERT_EQ(NewSite(next), 0);
  // The destination has been exchanged since running opened it, but what lies there now is again a
  // site with the marker, so this Commit accepts it and replaces it.
  ASSERT_EQ(NewSite(running), 0);  // both runs end with a whole site
  EXPECT_EQ(Tree(top_ / "site"), NewTree());
  const std::set<std::string> expected = {".site.staging-BADMRK", ".site.staging-LINKED",
                                          ".site.staging-NOMARK", ".site.staging-TOOLONG7",
                                          "site", "target"};
  EXPECT_EQ(TopNames(), expected);
  EXPECT_EQ(Read(top_ / "target/keep.txt"), "keep");
}

// Another program puts a folder of its own in place between Open and
// Commit: Commit puts it back and refuses.
TEST_F(OutputDirectoryTest, AForeignFolderSwappedInMeanwhileIsPutBack) {
  OldSite(top_ / "site");
  OutputDirectory out(SiteRule());
  ASSERT_EQ(out.Open(Path("site")), 0);
  // Moved aside, not deleted, so that the end of the test can show that the earlier site under its
  // new name was left alone.
  fs::rename(top_ / "site", top_ / "old");
  Put(top_ / "site/thesis.tex", "years of work");
  ASSERT_EQ(out.MakeDirectory("items"), 0);
  ASSERT_EQ(out.WriteFile("index.html", "new"), 0);
  // What Open found no longer holds, so Commit has to judge the folder it replaces anew; a check
  // in Open alone would lose the thesis.
  EXPECT_EQ(out.Commit(), ENOTEMPTY);
  EXPECT_EQ(out.foreign_entry(), "");  // no earlier site at all
  EXPECT_EQ(Read(top_ / "site/thesis.tex"), "years of work");
  out.Abandon();
  EXPECT_EQ(TopNames(), (std::set<std::string>{"old", "site"}));
}

TEST_F(OutputDirectoryTest, TheRootAndMountPointsAreRefused) {
  OutputDirectory out(SiteRule());
  EXPECT_EQ(out.Open("/"), EBUSY);
  // One object serves for all these calls: a refused Open leaves it ready for the next.
  EXPECT_EQ(out.Open("//"), EBUSY);
  EXPECT_EQ(out.Open(""), ENOENT);
  // Where /proc is mounted it is a file system of its own, which makes it a mount point to try;
  // elsewhere the check is skipped.
  if (fs::is_directory("/proc/self")) {
    EXPECT_EQ(out.Open("/proc"), EXDEV);
  }
}

}  // namespace
}  // namespace zr::platform
