/*
 * Works out the paths of one station's hand-over files from the environment, and makes their
 * directory or clears the files away.
 */
#include "apps/menu/work_files.h"

#include "apps/menu/chain_file.h"
#include "apps/menu/loop_batch.h"
#include "runtime/platform/file.h"
#include "runtime/platform/settings_dir.h"

namespace zr::qx {

WorkFiles WorkFiles::For(const platform::Environment& environment) {
  WorkFiles files;
  files.directory = platform::WorkDirectory(environment);
  files.station = StationCode(environment.Get("QXSTN"));
  files.chain = ChainFilePath(files.directory, files.station);
  // The names are appended without a separator, which relies on directory ending in "/".
  files.loop_batch = files.directory + LoopBatchName(files.station);
  files.launch_directory = files.directory + std::string(kLaunchDirectoryPrefix) + files.station;
  return files;
}

bool WorkFiles::Prepare() const { return platform::EnsureDirectory(directory); }

void WorkFiles::RemoveAll() const {
  // Results are not checked, so failing to remove one file does not keep the others from being
  // tried.
  for (const std::string* path : {&chain, &loop_batch, &launch_directory}) {
    platform::RemoveFile(*path);
  }
}

}  // namespace zr::qx
