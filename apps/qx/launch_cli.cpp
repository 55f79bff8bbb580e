/*
 * Carries out one qx-launch command per call, around a block of shared memory that outlives the
 * call and a few work files. "new" starts a period and prints the argument that names its block;
 * "request", "restart" and "free" find the block again by that argument. A request is handed over
 * once, its texts in the block being emptied and its directory file removed, while the restart
 * arguments stay and can be read again. The exit code is 0 for done and 1 for failed, wrong usage
 * being answered by the platform's helpers.
 */
#include "apps/qx/launch_cli.h"

#include <memory>

#include "apps/qx/launch_request.h"
#include "apps/qx/work_files.h"
#include "runtime/foundation/global_block.h"
#include "runtime/foundation/global_space.h"
#include "runtime/platform/file.h"
#include "runtime/platform/path.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/platform/shm.h"
#include "runtime/platform/standard_options.h"

namespace zr::qx {
namespace {

constexpr std::string_view kUsage =
    "usage: qx-launch new | request ZRGVxxxxxxxx | restart ZRGVxxxxxxxx | batch |"
    " free ZRGVxxxxxxxx\n";

// Reads a work file once: its bytes when it is a private file of this user;
// it is removed either way.
bool TakeWorkFile(const std::string& path, std::string* bytes) {
  const bool trusted = platform::ReadPrivateFile(path, bytes);
  // Also done when reading was refused, so that a rejected file does not turn up again at the next
  // call.
  platform::RemoveFile(path);
  return trusted;
}

int New(const WorkFiles& files, std::ostream& out, std::ostream& err) {
  // A new working period trusts nothing an earlier one left behind.
  files.RemoveAll();
  // Comes before the block is made, so a failure here leaves no block to clear away.
  if (!files.Prepare()) {
    err << "qx-launch: the work directory " << files.directory << " cannot be made\n";
    return 1;
  }
  std::string error;
  auto shared = platform::SharedBlock::Create(foundation::kGlobalSpaceSize, &error);
  if (!shared) {
    err << "qx-launch: cannot make the shared block: " << error << "\n";
    return 1;
  }
  foundation::GlobalSpaceView view(shared->data());
  view.WriteHeader(foundation::kGlobalSpaceSignature);
  view.SetText(foundation::kOperatorName, "");
  view.SetText(foundation::kSystemName, kLauncherSystemName);
  view.set_security_level(0);
  view.SetText(foundation::kCompanyName, foundation::kPrivateCompanyName);
  view.SetText(foundation::kLaunchProgram, "");
  view.SetText(foundation::kLaunchParameters, "");
  view.SetText(foundation::kRestartArguments, "");
  view.set_string_form(foundation::kStringFormPrefixed);
  // The argument goes out only after every text is set, so a program that learns of the block
  // finds it filled.
  return foundation::PublishBlockArgument(*shared, out) ? 0 : 1;
}

std::unique_ptr<foundation::GlobalBlock> Find(const std::string& arg, std::ostream& err) {
  std::vector<foundation::BlockArgument> looked_at;
  auto block =
      foundation::FindBlockOnCommandLine({arg}, foundation::kGlobalSpaceSignature, &looked_at);
  if (!block) {
    err << "qx-launch: no shared block for \"" << arg << "\""
        << (looked_at.empty() ? std::string() : ": " + looked_at.front().reason) << "\n";
  }
  return block;
}

// The zero byte ends each word, so spaces and line breaks inside a word survive and an empty word
// keeps its place: an empty directory, program P and word a come out as \0P\0a\0.
void PrintWord(std::ostream& out, std::string_view word) {
  out << word;
  out.put('\0');
}

}  // namespace

int RunLaunchCli(const std::vector<std::string>& args, const platform::Environment& environment,
                 std::ostream& out, std::ostream& err) {
  if (auto code = platform::AnswerStandardOptions("qx-launch", kUsage, args, out)) return *code;
  const WorkFiles files = WorkFiles::For(environment);
  if (args.size() == 1 && args[0] == "new") return New(files, out, err);
  if (args.size() == 1 && args[0] == "batch") {
    std::string text;
    // A missing or refused file ends with 1 and no output or message.
    if (!TakeWorkFile(files.loop_batch, &text)) return 1;
    out << text;
    return 0;
  }
  if (args.size() != 2) {
    return platform::UsageError(
        "qx-launch", args.empty() ? "a command is needed" : "wrong number of arguments", err);
  }
  const std::string& command = args[0];
  if (command == "free") {
    auto block = Find(args[1], err);
    if (!block) return 1;
    std::string error;
    if (!platform::SharedBlock::Remove(block->token(), &error)) {
      err << "qx-launch: cannot remove the block: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (command != "request" && command != "restart") {
    return platform::UsageError("qx-launch", "unknown command " + command, err);
  }
  auto block = Find(args[1], err);
  if (!block) return 1;
  foundation::GlobalSpaceView view = block->view();
  const LaunchRequest request = ReadLaunchRequest(view);
  const std::string& line = command == "request" ? request.parameters : request.restart_arguments;
  // Split before the block's texts are emptied below.
  const std::vector<std::string> words = SplitWords(line);
  if (command == "request") {
    std::string directory;
    // Without a usable directory file an empty word is still printed, so the program stays the
    // second word and the parameters start at the third.
    if (!TakeWorkFile(files.launch_directory, &directory)) directory.clear();
    PrintWord(out, directory);
    PrintWord(out, request.program);
    view.SetText(foundation::kLaunchProgram, "");
    view.SetText(foundation::kLaunchParameters, "");
  }
  for (const std::string& word : words) PrintWord(out, word);
  return 0;
}

}  // namespace zr::qx
