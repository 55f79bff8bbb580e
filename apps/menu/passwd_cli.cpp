/*
 * Sets the master password or stores an operator from the command line. RunPasswdCli answers the
 * standard options first, takes out --system with its value and hands the remaining words to
 * Master or Add. Both return 2 for input they refuse, 1 when the file cannot be written and 0 when
 * it is saved. Add decodes the whole password file, changes the records in memory and writes the
 * whole file back.
 */
#include "apps/menu/passwd_cli.h"

#include <fstream>
#include <iterator>

#include "apps/menu/launch_cli.h"
#include "apps/menu/passwords.h"
#include "apps/menu/program.h"
#include "runtime/foundation/settings_record.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/platform/standard_options.h"

namespace zr::qx {
namespace {

constexpr std::string_view kUsage =
    "usage: qx-passwd [--system NAME] master\n"
    "       qx-passwd [--system NAME] add NAME LEVEL\n"
    "The password is read from the standard input, one line.\n";

bool ReadPassword(std::istream& in, std::string* password, std::ostream& err) {
  std::string line;
  if (!std::getline(in, line)) {
    err << "qx-passwd: no password on the standard input\n";
    return false;
  }
  // Input with CR LF line ends leaves a CR here; it must go before the length check, or a password
  // of 8 characters would count as 9.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kPasswordLength) {
    err << "qx-passwd: a password has at most 8 characters\n";
    return false;
  }
  // An empty line gives npos as well, so it is refused together with one of blanks only.
  if (line.find_first_not_of(' ') == std::string::npos) {
    err << "qx-passwd: a password must not be blank\n";
    return false;
  }
  *password = NormalPassword(line);
  return true;
}

int Master(const platform::Environment& environment, std::istream& in, std::ostream& out,
           std::ostream& err) {
  std::string password;
  if (!ReadPassword(in, &password, err)) return 2;
  foundation::MasterValues values;
  const std::string scrambled = Scramble(password, kMasterKey);
  // Byte 0 holds the length and the scrambled text starts at byte 1, so the array needs room for
  // one byte more than the text.
  values.password[0] = static_cast<uint8_t>(scrambled.size());
  std::copy(scrambled.begin(), scrambled.end(), values.password.begin() + 1);
  const std::string path = foundation::SettingsFilePath(environment, kProgramName);
  foundation::SettingsFile file = foundation::MenuSettingsFile(path);
  if (!file.Save(foundation::EncodeMasterValues(values))) {
    err << "qx-passwd: cannot write the settings file " << path << "\n";
    return 1;
  }
  out << "master password set in " << path << "\n";
  return 0;
}

int Add(const std::string& name, const std::string& level_text, const std::string& system,
        const platform::Environment& environment, std::istream& in, std::ostream& out,
        std::ostream& err) {
  // Name and level are checked before the password is read, so a mistake in them is reported
  // without waiting for input.
  if (name.empty() || name.size() > 8 || name.find(' ') != std::string::npos) {
    err << "qx-passwd: an operator name has 1 to 8 characters and no blanks\n";
    return 2;
  }
  if (level_text.size() != 1 || level_text[0] < '0' || level_text[0] > '9') {
    err << "qx-passwd: the level is one digit, 0 to 9\n";
    return 2;
  }
  std::string password;
  if (!ReadPassword(in, &password, err)) return 2;
  const std::string dir = platform::SettingsDirectory(environment);
  const std::string path = PasswordFilePath(dir, system);
  std::vector<PasswordRecord> records;
  {
    // A missing file leaves records empty, so the first operator added creates it. The block
    // closes the stream before the same path is written.
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(existing)),
                                       std::istreambuf_iterator<char>());
      records = DecodePasswordFile(bytes);
    }
  }
  const PasswordRecord record =
      MakePasswordRecord(name, password, static_cast<uint8_t>(level_text[0] - '0'));
  bool replaced = false;
  for (PasswordRecord& r : records) {
    // Compares with the name in the new record, not with the argument, so that both sides have the
    // form MakePasswordRecord gives. Records not in use never match.
    if (r.in_use && r.name == record.name) {
      r = record;
      replaced = true;
    }
  }
  if (!replaced) records.push_back(record);
  const std::vector<uint8_t> bytes = EncodePasswordFile(records);
  // The directory comes first; when it cannot be made, the write is not tried.
  if (!platform::EnsureDirectory(dir) ||
      platform::WritePrivateFile(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0) {
    err << "qx-passwd: cannot write " << path << "\n";
    return 1;
  }
  // Drops blanks at the end of the stored name: for "ANN  " the last other character is at 2, so 3
  // characters are shown.
  out << "operator " << record.name.substr(0, record.name.find_last_not_of(' ') + 1)
      << (replaced ? " replaced in " : " added to ") << path << "\n";
  return 0;
}

}  // namespace

int RunPasswdCli(const std::vector<std::string>& args, const platform::Environment& environment,
                 std::istream& in, std::ostream& out, std::ostream& err) {
  if (auto code = platform::AnswerStandardOptions("qx-passwd", kUsage, args, out)) return *code;
  std::string system(kLauncherSystemName);
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    // As the last argument --system has no value and goes to rest like other words; when given
    // twice, the later value counts.
    if (args[i] == "--system" && i + 1 < args.size()) {
      system = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() == 1 && rest[0] == "master") {
    return Master(environment, in, out, err);
  }
  if (rest.size() == 3 && rest[0] == "add") {
    return Add(rest[1], rest[2], system, environment, in, out, err);
  }
  // Reached when the words fit neither command; an option among them is named, while a lone "-"
  // does not count as one.
  for (const std::string& arg : rest) {
    if (arg.size() > 1 && arg[0] == '-') {
      return platform::UsageError("qx-passwd", "unknown option " + arg, err);
    }
  }
  return platform::UsageError("qx-passwd", "use master, or add NAME LEVEL", err);
}

}  // namespace zr::qx
