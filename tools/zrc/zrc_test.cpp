#include "tools/zrc/compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/manual/manual_file_format.h"
#include "runtime/menus/menu_file_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes CompileOk(const std::string& source, ResourceKind expected_kind) {
  Bytes bytes;
  ResourceKind kind;
  CompileError error;
  EXPECT_TRUE(Compile(source, &bytes, &kind, &error))
      << error.line << ": " << error.message;
  EXPECT_EQ(kind, expected_kind);
  return bytes;
}

// Decompiles and compiles again; the bytes must not change.
void ExpectRoundTrip(const Bytes& bytes, ResourceKind kind) {
  std::string source;
  std::string message;
  ASSERT_TRUE(Decompile(bytes, kind, &source, &message)) << message;
  EXPECT_EQ(CompileOk(source, kind), bytes) << source;
}

void AppendRecord(Bytes* b, std::initializer_list<uint8_t> head,
                  std::initializer_list<uint8_t> border, uint8_t position,
                  const std::string& title) {
  b->insert(b->end(), head);
  b->insert(b->end(), border);
  b->push_back(position);
  b->push_back(static_cast<uint8_t>(title.size()));
  b->insert(b->end(), title.begin(), title.end());
  b->insert(b->end(), 40 - title.size(), 0);
}

TEST(ZrcScreen, SmallWindowCompilesToTheLayoutByteForByte) {
  const std::string source =
      "screen-file\n"
      "lines 25\n"
      "background \"░\" blue on black\n"
      "window 7\n"
      "  at 3 -1\n"
      "  size 20 3\n"
      "  fill white on blue\n"
      "  border yellow on blue\n"
      "  shadow dark-grey on black\n"
      "  frame double\n"
      "  title \"Hi\" bottom-right\n"
      "  text\n"
      "    paint v black on light-grey\n"
      "    | Name ─ x   \n"
      "    ~        vvv\n"
      "    |\n"
      "    |  Ünder\n"
      "  end\n"
      "end\n";
  Bytes expected = {25, 0xB0, 0x01, 0};  // lines, background, no main window
  AppendRecord(&expected, {7, 3, 0, 0xFF, 0xFF, 20, 3, 0x1F, 0x1E, 0x08},
               {0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3, 0xD5}, 5, "Hi");
  // Row 1: " Name ─" loses its leading blank; "x  " is painted, blanks kept.
  expected.insert(expected.end(), {1, 0x1F, 2, 1, 6, 'N', 'a', 'm', 'e', ' ',
                                   0xC4});
  expected.insert(expected.end(), {1, 0x70, 9, 1, 3, 'x', ' ', ' '});
  // Row 2 is empty; row 3 "Ünder" from column 3.
  expected.insert(expected.end(), {1, 0x1F, 3, 3, 5, 0x9A, 'n', 'd', 'e', 'r'});
  expected.push_back(0);
  const Bytes bytes = CompileOk(source, ResourceKind::kScreen);
  EXPECT_EQ(bytes, expected);
  ExpectRoundTrip(bytes, ResourceKind::kScreen);
}

TEST(ZrcMenu, SmallMenuCompilesToTheLayoutByteForByte) {
  const std::string source =
      "menu-file\n"
      "version 02\n"
      "lines 25\n"
      "background \" \" white on black\n"
      "position clock 70 2 2\n"
      "menu 1 bar\n"
      "  fill black on cyan\n"
      "  frame none\n"
      "  item \"&Go\" P 1\n"
      "    hot-key \"G\"\n"
      "    run Y\n"
      "  end\n"
      "  item \"S&top\" Q\n"
      "    level 3\n"
      "    ceiling 2\n"
      "    run no\n"
      "  end\n"
      "end\n";
  Bytes expected = {5, 'V', 'E', 'R', '0', '2', 25, ' ', 0x0F,
                    0, 0, 0, 0, 0, 0, 70, 2, 2, 0, 0, 0,  // positions
                    0, 0};                                 // no windows
  // Bar at 1,1 sized to its items: "Go" at column 2, "Stop" at column 6,
  // width 6 + 4 = 10.
  AppendRecord(&expected, {1, 1, 0, 1, 0, 10, 1, 0x30, 0x70, 0},
               {0, ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 1, "");
  // Colours: items as the fill, unavailable dark grey, hot red, highlight
  // white on blue; 2 items; bar.
  expected.insert(expected.end(), {0x30, 0x38, 0x34, 0, 2, 1, 0x1F});
  // The run flags are the letters the menu program tests: Y and N.
  expected.insert(expected.end(), {2, 1, 0, 1, 'P', 0,  // head
                                   0, 1, '1', 'Y', 0,   // dir, arg, run, par
                                   2, 'G', 'o', 'G', ' ', ' ', 0});
  expected.insert(expected.end(), {6, 1, 3, 2, 'Q', 2, 0, 0, 'N', 0, 4, 'S',
                                   't', 'o', 'p', ' ', ' ', ' ', 0});
  const Bytes bytes = CompileOk(source, ResourceKind::kMenu);
  EXPECT_EQ(bytes, expected);
  ExpectRoundTrip(bytes, ResourceKind::kMenu);
}

TEST(ZrcMenu, HelpTextBecomesAHelpWindow) {
  const std::string source =
      "menu-file\n"
      "menu 2 pull-down\n"
      "  at 5 4\n"
      "  item \"&Add\" P 7\n"
      "    help\n"
      "      |Adds an item.\n"
      "      |F10 saves it.\n"
      "    end\n"
      "  end\n"
      "end\n";
  const Bytes bytes = CompileOk(source, ResourceKind::kMenu);
  menus::format::MenuFileImage image;
  std::string message;
  ASSERT_TRUE(menus::format::DecodeMenuFile(bytes, &image, &message));
  ASSERT_EQ(image.menus.size(), 1u);
  const auto& item = image.menus[0].items[0];
  EXPECT_EQ(item.title, "Add");
  EXPECT_EQ(item.head.hot_position, 1);
  ASSERT_TRUE(item.help.has_value());
  const auto& help = *item.help;
  EXPECT_EQ(help.record.title, " Add ");
  EXPECT_EQ(help.record.fill_attribute, 0x2F);
  EXPECT_EQ(help.record.border_attribute, 0x2E);
  EXPECT_EQ(help.record.shadow_attribute, 0x08);
  EXPECT_EQ(help.record.width, 15);  // 13 characters and a blank each side
  EXPECT_EQ(help.record.height, 2);
  ASSERT_EQ(help.texts.size(), 2u);
  EXPECT_EQ(help.texts[0].column, 2);
  EXPECT_EQ(help.texts[1].text, "F10 saves it.");
  // A pull-down without a size fits its items.
  EXPECT_EQ(image.menus[0].record.window.width, 5);
  ExpectRoundTrip(bytes, ResourceKind::kMenu);
}

TEST(ZrcManual, MarkupIndexAndOverview) {
  const std::string source =
      "manual\n"
      "title \"Guide\"\n"
      "style h yellow on blue\n"
      "chapter \"Start\"\n"
      "page \"One\"\n"
      "  index \"beta\"\n"
      "  index \"Alpha\"\n"
      "  |{h}Head{{x}\n"
      "  |{=white on red}{3*─}{#FF}{#FF}\n"
      "page\n"
      "  index \"Alpha\"\n"
      "  see \"Alp\" \"Beta\"\n"
      "  |two\n";
  CompileError error;
  Bytes bytes;
  ResourceKind kind;
  // Entries must begin with a capital: "beta" is refused at its line.
  ASSERT_FALSE(Compile(source, &bytes, &kind, &error));
  EXPECT_EQ(error.line, 6);
  std::string fixed = source;
  fixed.replace(fixed.find("\"beta\""), 6, "\"Beta\"");
  bytes = CompileOk(fixed, ResourceKind::kManual);
  manual::format::ManualImage image;
  std::string message;
  ASSERT_TRUE(manual::format::DecodeManual(bytes, &image, &message));
  ASSERT_EQ(image.pages.size(), 2u);
  EXPECT_EQ(image.pages[0].lines[0], std::string("\xFF\x00\x1E" "Head{x}", 10));
  EXPECT_EQ(image.pages[0].lines[1],
            std::string("\xFF\x02\x4F\xFF\x01\x03\xC4\xFF\xFF", 9));
  EXPECT_EQ(image.pages[1].cross_references, "Alp|Beta");
  EXPECT_EQ(image.chapter_first_pages, (std::vector<uint16_t>{1}));
  EXPECT_EQ(image.index, (std::vector<std::string>{"Alpha,1,2", "Beta,1"}));
  ASSERT_EQ(image.overview.size(), 2u);
  EXPECT_EQ(image.overview[0],
            (manual::format::OverviewEntry{"1", "Start", "1"}));
  EXPECT_EQ(image.overview[1],
            (manual::format::OverviewEntry{"1", "  One", "1"}));
  ExpectRoundTrip(bytes, ResourceKind::kManual);
}

TEST(ZrcPrinter, CodesAndEscapes) {
  const Bytes bytes = CompileOk(
      "printer-definitions\ncode B \"\\e[1m\" \"\\x1B[22m\"\n",
      ResourceKind::kPrinter);
  ASSERT_EQ(bytes.size(), 104u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 'B');
  EXPECT_EQ(bytes[2], 4);
  EXPECT_EQ(bytes[3], 0x1B);
  EXPECT_EQ(bytes[53], 5);
  ExpectRoundTrip(bytes, ResourceKind::kPrinter);
}

TEST(ZrcSource, ColoursByNameAndNumber) {
  struct Case {
    std::string text;
    int attribute;  // -1: refused
  };
  const Case cases[] = {
      {"yellow on blue", 0x1E},   {"white on red blink", 0xCF},
      {"light-gray on black", 0x07}, {"Black on Cyan", 0x30},
      {"31", 31},                 {"0x4F", 0x4F},
      {"1Fh", 0x1F},              {"0", 0},
      {"white on yellow", -1},    {"purple on blue", -1},
      {"white", -1},              {"256", -1},
  };
  for (const Case& c : cases) {
    std::vector<SourceLine> lines;
    CompileError error;
    ASSERT_TRUE(ReadSource("x " + c.text, &lines, &error));
    std::vector<Token> tokens(lines[0].tokens.begin() + 1,
                              lines[0].tokens.end());
    size_t pos = 0;
    uint8_t attribute = 0;
    std::string message;
    const bool ok = ParseAttribute(tokens, &pos, &attribute, &message);
    EXPECT_EQ(ok && pos == tokens.size(), c.attribute >= 0) << c.text;
    if (c.attribute >= 0) {
      EXPECT_EQ(attribute, c.attribute) << c.text;
      if (c.attribute != 0 && c.text.find("on") != std::string::npos) {
        EXPECT_EQ(AttributeName(attribute),
                  c.text == "light-gray on black" ? "light-grey on black"
                  : c.text == "Black on Cyan"     ? "black on cyan"
                                                  : c.text);
      }
    }
  }
}

TEST(ZrcSource, TextsAreConvertedToCodePage437) {
  std::string bytes;
  std::string message;
  ASSERT_TRUE(Utf8ToCp437("─┐é☺■\u00A0", &bytes, &message));
  EXPECT_EQ(bytes, std::string("\xC4\xBF\x82\x01\xFE\xFF"));
  EXPECT_EQ(Cp437ToUtf8(bytes), "─┐é☺■\u00A0");
  EXPECT_FALSE(Utf8ToCp437("price €5", &bytes, &message));
  EXPECT_NE(message.find("U+20AC"), std::string::npos);
  EXPECT_FALSE(Utf8ToCp437("a\tb", &bytes, &message));
  EXPECT_FALSE(Utf8ToCp437("\xC3", &bytes, &message));
}

TEST(ZrcErrors, EveryErrorNamesItsLine) {
  struct Case {
    const char* source;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"screen-fil\n", 1, "unknown kind"},
      {"\n# c\nscreen-file\nwindow 0\nend\n", 4, "window ID"},
      {"screen-file\nwindow 1\n  size 10\nend\n", 3, "height"},
      {"screen-file\nwindow 1\n  fill blue on white\nend\n", 3, "background"},
      {"screen-file\nwindow 1\n  text\n  |€\n  end\nend\n", 4, "code page 437"},
      {"screen-file\nwindow 1\n  text\n  |ab\n  ~ x\n  end\nend\n", 4,
       "letter x"},
      {"screen-file\nwindow 1\n  text\n", 3, "no end"},
      {"screen-file\nstatus date 1 1 0\n", 2, "main window"},
      {"menu-file\nmenu 1 bar\n  item \"A&&\" P 1\n", 3, "no end"},
      {"menu-file\nmenu 1 bar\n  item \"&A&B\" P\n  end\nend\n", 3,
       "one hot letter"},
      {"menu-file\nmenu 1 bar\n  item \"A\" P\n    at 2 1\n  end\n"
       "  item \"B\" P\n  end\nend\n",
       2, "every item"},
      {"menu-file\nversion none\nmenu 1 bar\n  item \"A\" P\n    ceiling 1\n"
       "  end\nend\n",
       0, "ceiling"},
      {"menu-file\nmenu 1 bar\n  item \"A\" P\n    run maybe\n  end\nend\n", 4,
       "run takes Y or N"},
      {"manual\npage\n  see \"Nothing\"\n  index \"Other\"\n", 3,
       "no index entry"},
      {"manual\n  |line before any page\n", 2, "page"},
      {"manual\npage\n  |{bold}x\n", 3, "neither a style"},
      {"printer-definitions\ncode AB \"\" \"\"\n", 2, "code C"},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    ResourceKind kind;
    CompileError error;
    EXPECT_FALSE(Compile(c.source, &bytes, &kind, &error)) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source << error.message;
    EXPECT_NE(error.message.find(c.words), std::string::npos)
        << c.source << " gave: " << error.message;
  }
}

TEST(ZrcErrors, ManualLinesFitThePageWindow) {
  const std::string wide(79, 'x');
  Bytes bytes;
  ResourceKind kind;
  CompileError error;
  EXPECT_FALSE(
      Compile("manual\npage\n  |" + wide + "\n", &bytes, &kind, &error));
  EXPECT_TRUE(Compile("manual\npage\n  |{yellow on blue}" + wide.substr(1) +
                      "\n",
                      &bytes, &kind, &error))
      << error.message;
  EXPECT_TRUE(Compile("manual\npage\n  |{78*x}\n", &bytes, &kind, &error));
  EXPECT_FALSE(Compile("manual\npage\n  |{79*x}\n", &bytes, &kind, &error));
}

TEST(ZrcDecompile, ForeignTextItemsComeBackExactly) {
  // Overlapping items, a coded text and attribute 0: no drawn row can hold
  // them, so the decompiler writes put lines, which read back exactly.
  screen::format::ScreenFileImage image;
  screen::format::WindowBlock block;
  block.record.id = 9;
  block.record.width = 30;
  block.record.height = 4;
  block.record.border = {0, 1, 2, 3, 4, 5, 6, 7};
  block.texts = {{0x1F, 1, 1, "Hello"},
                 {0x4E, 3, 1, "xx"},
                 {0, 1, 2, std::string("\xFF\x01\x05*", 4)}};
  image.windows.push_back(block);
  Bytes bytes;
  std::string message;
  ASSERT_TRUE(screen::format::EncodeScreenFile(image, &bytes, &message));
  ExpectRoundTrip(bytes, ResourceKind::kScreen);
}

// The program itself: errors name file and line, and leave no output.
TEST(ZrcProgram, FailedCompileWritesNoOutput) {
  const char* build = std::getenv("ZR_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "ZR_BUILD_DIR is not set";
  const std::filesystem::path zrc = std::filesystem::path(build) / "bin/zrc";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("zrc_program_test_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "bad.txt") << "screen-file\nwindow 1\n  size 0 1\nend\n";
    std::ofstream(dir / "good.txt") << "printer-definitions\ncode N \"\" \"\"\n";
  }
  const std::string out = (dir / "OUT.DEF").string();
  const std::string errors = (dir / "errors").string();
  const int bad = std::system((zrc.string() + " " + (dir / "bad.txt").string() +
                               " -o " + out + " 2> " + errors)
                                  .c_str());
  EXPECT_NE(bad, 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  std::ifstream error_file(errors);
  std::string message((std::istreambuf_iterator<char>(error_file)),
                      std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("bad.txt:3: "), std::string::npos) << message;
  const int good = std::system((zrc.string() + " " +
                                (dir / "good.txt").string() + " -o " + out)
                                   .c_str());
  EXPECT_EQ(good, 0);
  EXPECT_EQ(std::filesystem::file_size(out), 104u);
  EXPECT_EQ(std::system((zrc.string() + " --help > /dev/null").c_str()), 0);
  // An output that is not a regular file is written into, never replaced:
  // /dev/stdout redirected to a file receives the bytes, /dev/null stays a
  // device; a regular file keeps its mode.
  const std::string through = (dir / "through stdout").string();
  EXPECT_EQ(std::system((zrc.string() + " " + (dir / "good.txt").string() +
                         " -o /dev/stdout > '" + through + "'")
                            .c_str()),
            0);
  EXPECT_EQ(std::filesystem::file_size(through), 104u);
  EXPECT_EQ(std::system((zrc.string() + " " + (dir / "good.txt").string() + " -o /dev/null")
                            .c_str()),
            0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  std::filesystem::permissions(out, std::filesystem::perms::owner_read |
                                        std::filesystem::perms::owner_write);
  EXPECT_EQ(good, std::system((zrc.string() + " " + (dir / "good.txt").string() + " -o " + out)
                                  .c_str()));
  EXPECT_EQ(std::filesystem::status(out).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zr::zrc
