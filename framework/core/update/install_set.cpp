/*
 * Replaces the files listed by Names() as one set, through a journal that outlives an
 * interruption. New files are staged with Stage() after Begin(); Commit() then links the files in
 * use into "previous.new", and Switch() writes the list of steps to "switch". From that write on
 * the change only goes forward: Apply() renames the files into place, and Recover(), which has to
 * run before the set is used, repeats the list if a run was cut short. RestorePrevious() takes the
 * same path with "previous" as its source.
 */
#include "framework/core/update/install_set.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/update/asset_bundle_define.h"
#include "platform/io/atomic_file.h"
#include "platform/io/hashes.h"

namespace framework {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStaging = "staging";
constexpr std::string_view kPrevious = "previous";
constexpr std::string_view kPreviousNew = "previous.new";
constexpr std::string_view kJournal = "switch";
constexpr std::string_view kRefused = "refused";
// A journal line is this word alone, or "put " or "drop " followed by a set name. The word marks
// the step that renames "previous.new" to "previous".
constexpr std::string_view kPreviousStep = "previous";
constexpr std::string_view kPut = "put ";
constexpr std::string_view kDrop = "drop ";

std::string Under(std::string_view folder, std::string_view name) {
  std::string rel(InstallSet::kFolder);
  rel += '/';
  rel += folder;
  if (!name.empty()) {
    rel += '/';
    rel += name;
  }
  return rel;
}

// Links (or, where the folder cannot link, copies) `from` to the new name `to`, flushed.
bool LinkOrCopy(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::remove(to, ec);
  fs::create_hard_link(from, to, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      if (error) *error = "cannot keep " + from.string() + " as " + to.string() + ": " + ec.message();
      return false;
    }
  }
  platform::SyncFolder(to.parent_path());
  return true;
}

}  // namespace

const std::vector<std::string>& InstallSet::Names() {
  static const std::vector<std::string> names = {
      std::string(FrameDefine::GAME_VERSION_NAME), std::string(FrameDefine::DllName),
      std::string(FrameDefine::DatabaseName), AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE),
      AssetBundleDefine::LocalPath(AssetBundleDefine::MANIFEST_FILE)};
  return names;
}

bool InstallSet::IsSetName(std::string_view name) {
  const auto& names = Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string InstallSet::StagingPath(std::string_view name) { return Under(kStaging, name); }
std::string InstallSet::PreviousPath(std::string_view name) { return Under(kPrevious, name); }

bool InstallSet::Recover() {
  const auto journal = store_.ReadAll(Under(kJournal, {}), 1 << 16);
  if (!journal) {
    // No commit point: whatever was being staged or kept for this switch never took effect.
    Discard();
    store_.Delete(Under(kPreviousNew, {}));
    return false;
  }
  std::vector<std::string> steps;
  std::istringstream lines(*journal);
  for (std::string line; std::getline(lines, line);) steps.push_back(line);
  Log::Warning("completing the switch to a new installed set that was interrupted");
  Apply(steps);
  // True means that a journal was found, not that it was finished: when a step fails, Apply()
  // keeps the journal for the next call.
  return true;
}

void InstallSet::Begin() { Discard(); }

void InstallSet::Discard() { store_.Delete(Under(kStaging, {})); }

bool InstallSet::Stage(std::string_view name, std::string_view bytes, std::string* error) {
  if (!IsSetName(name)) {
    if (error) *error = std::string(name) + " is not a file of an installed set";
    return false;
  }
  return store_.Write(StagingPath(name), bytes, error);
}

bool InstallSet::staged(std::string_view name) const { return store_.Exists(StagingPath(name)); }

std::optional<std::string> InstallSet::ReadStaged(std::string_view name, uint64_t maxBytes) const {
  return store_.ReadAll(StagingPath(name), maxBytes);
}

std::optional<std::string> InstallSet::ReadPrevious(std::string_view name, uint64_t maxBytes) const {
  return store_.ReadAll(PreviousPath(name), maxBytes);
}

bool InstallSet::SameAsInUse(std::string_view kept, std::string_view name) const {
  std::error_code ec;
  const fs::path a = store_.FullPath(kept), b = store_.FullPath(name);
  const bool aThere = fs::exists(a, ec), bThere = fs::exists(b, ec);
  if (!aThere || !bThere) return aThere == bThere;
  if (fs::equivalent(a, b, ec)) return true;
  if (fs::file_size(a, ec) != fs::file_size(b, ec)) return false;
  return store_.ReadAll(kept) == store_.ReadAll(name);
}

bool InstallSet::HasPrevious() const {
  if (!store_.Exists(Under(kPrevious, {}))) return false;
  return std::any_of(Names().begin(), Names().end(),
                     [&](const std::string& name) { return !SameAsInUse(PreviousPath(name), name); });
}

bool InstallSet::Commit(std::string* error) {
  std::vector<std::string> steps;
  for (const auto& name : Names())
    if (staged(name) && !SameAsInUse(StagingPath(name), name)) steps.push_back(std::string(kPut) + name);
  // Nothing differs, so "previous" stays as it was; going on would replace it with a copy of the
  // set in use.
  if (steps.empty()) {
    Discard();
    return true;
  }
  // The set in use, kept whole before anything of it is replaced.
  store_.Delete(Under(kPreviousNew, {}));
  for (const auto& name : Names()) {
    // A gap is kept as a gap: RestorePrevious() turns a name missing from "previous" into a drop
    // step.
    if (!store_.Exists(name)) continue;
    // A link is enough, since Apply() renames a new file over the name in use and leaves the old
    // contents under the kept name.
    if (!LinkOrCopy(store_.FullPath(name), store_.FullPath(Under(kPreviousNew, name)), error)) {
      store_.Delete(Under(kPreviousNew, {}));
      return false;
    }
  }
  // The old set is kept first; if only the version list changed, the journal reads "previous",
  // then "put " with that list's name.
  steps.insert(steps.begin(), std::string(kPreviousStep));
  return Switch(steps, error);
}

bool InstallSet::RestorePrevious(std::string* error) {
  // Without this check a missing folder would look like a set without files, and each name would
  // get a drop step.
  if (!store_.Exists(Under(kPrevious, {}))) {
    if (error) *error = "no previous set is kept";
    return false;
  }
  Begin();
  std::vector<std::string> steps;
  for (const auto& name : Names()) {
    if (!store_.Exists(PreviousPath(name))) {
      steps.push_back(std::string(kDrop) + name);
      continue;
    }
    // Staged as links, so that the renames in Apply() use up the staging names and "previous"
    // keeps its own.
    if (!LinkOrCopy(store_.FullPath(PreviousPath(name)), store_.FullPath(StagingPath(name)), error)) {
      Discard();
      return false;
    }
    steps.push_back(std::string(kPut) + name);
  }
  // There is no "previous" step here: the kept set stays, and the set being left is not saved.
  return Switch(steps, error);
}

void InstallSet::RefuseInUse() {
  // This has to run before RestorePrevious(): afterwards the record in use is the restored one,
  // and its hash would be refused instead.
  const auto record = store_.ReadAll(FrameDefine::GAME_VERSION_NAME);
  if (!record) return;
  std::string error;
  if (!store_.Write(Under(kRefused, {}), platform::Sha256Hex(*record), &error))
    Log::Error("the failed version is not remembered: " + error);
}

bool InstallSet::Refused(std::string_view recordText) const {
  const auto refused = store_.ReadAll(Under(kRefused, {}), 128);
  return refused && *refused == platform::Sha256Hex(recordText);
}

bool InstallSet::Switch(const std::vector<std::string>& steps, std::string* error) {
  std::string journal;
  for (const auto& step : steps) journal += step + "\n";
  // The commit point: a failed write drops the preparation, while after a successful one staging
  // has to stay for a repeat.
  if (!store_.Write(Under(kJournal, {}), journal, error)) {
    Discard();
    store_.Delete(Under(kPreviousNew, {}));
    return false;
  }
  if (Apply(steps)) return true;
  if (error) *error = "the switch did not complete; it is completed at the next start";
  return false;
}

// Can run again over a partly done list, as finished steps find nothing left to do. A failed step
// does not stop the later ones.
bool InstallSet::Apply(const std::vector<std::string>& steps) {
  std::error_code ec;
  bool whole = true;
  for (const auto& step : steps) {
    if (step == kPreviousStep) {
      const fs::path fresh = store_.FullPath(Under(kPreviousNew, {}));
      if (fs::exists(fresh, ec)) {
        // A rename cannot replace a folder that has files in it. A stop between the two calls
        // leaves "previous.new", and the next run finishes the move.
        fs::remove_all(store_.FullPath(Under(kPrevious, {})), ec);
        fs::rename(fresh, store_.FullPath(Under(kPrevious, {})), ec);
        whole = whole && !ec;
        platform::SyncFolder(store_.FullPath(kFolder));
      }
    } else if (step.starts_with(kPut) && IsSetName(step.substr(kPut.size()))) {
      const std::string name = step.substr(kPut.size());
      const fs::path from = store_.FullPath(StagingPath(name)), to = store_.FullPath(name);
      if (!fs::exists(from, ec)) continue;  // already in place
      fs::create_directories(to.parent_path(), ec);
      // On POSIX, renaming between two links to one file succeeds and does nothing; the staging
      // name left over goes with Discard() below.
      fs::rename(from, to, ec);
      if (ec) {
        Log::Error("cannot install " + name + ": " + ec.message());
        whole = false;
      }
      platform::SyncFolder(to.parent_path());
    } else if (step.starts_with(kDrop) && IsSetName(step.substr(kDrop.size()))) {
      const std::string name = step.substr(kDrop.size());
      // A file already gone is no error for remove, so a repeated drop passes.
      fs::remove(store_.FullPath(name), ec);
      whole = whole && !ec;
      platform::SyncFolder(store_.FullPath(name).parent_path());
    }
  }
  // A step that failed is tried again by the next Recover(): the journal stays until all are done.
  if (!whole) return false;
  // Staging goes before the journal: a stop in between repeats the list, whose put steps then find
  // nothing to move.
  Discard();
  store_.Delete(Under(kJournal, {}));
  platform::SyncFolder(store_.FullPath(kFolder));
  return true;
}

}  // namespace framework
