#pragma once
// InstallSet: the files of one published version, installed together. The set in use lives under
// its usual names in the writable store:
//   "GameResVersion.dat", "wenli_c.webp", "wenli_b.dll",
//   "AssetBundles/{platform}/version.bytes", "AssetBundles/{platform}/manifest.bytes".
// A new version's files are first staged under "UpdateSets/staging/" (each written atomically and
// only after its checks), then switched in; the set that was in use is kept, as hard links, under
// "UpdateSets/previous/" so that a module failing its first start can go back to a whole set.
// Bundles are not part of a set: they are content-named, checked before they are stored, and never
// replaced.
//
// The invariant: at every moment the store holds, under the names in use, either the whole old set
// or the whole new one, once Recover() has run; Recover() runs before anything reads those names
// (the resource update runs it when it is made, at the framework's start and in `zeph update`,
// and the start-up again before it prepares the local files).
// The switch has one commit point, the journal "UpdateSets/switch" (written atomically). Before it:
// staging and "UpdateSets/previous.new/" (the set in use, linked) are being built and the names in
// use are untouched; Recover() throws both away. After it: the journal lists what to do ("previous":
// previous.new becomes previous; "put NAME": staging/NAME is renamed over NAME; "drop NAME": NAME is
// removed), every step can be repeated, and Recover() repeats all of them before removing the
// journal. So a kill at any moment leaves the old set or the new one, never a mix and never a
// file that failed its checks under a name in use.
//
// A publication whose module failed its first start is remembered ("UpdateSets/refused", the
// SHA-256 of its record) so that it is not installed again.
//
// Main thread only; one process writes a data folder's sets at a time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/writable_store.h"

namespace framework {

class InstallSet {
 public:
  // The names of a set, relative to the store.
  static const std::vector<std::string>& Names();
  static constexpr std::string_view kFolder = "UpdateSets";

  explicit InstallSet(platform::WritableStore& store) : store_(store) {}

  // Completes a switch that reached its commit point, or throws away one that did not. Answers
  // whether a switch was completed.
  bool Recover();
  // Empties the staging area.
  void Begin();
  // Stages the checked bytes of a set's file (one of Names()).
  bool Stage(std::string_view name, std::string_view bytes, std::string* error = nullptr);
  bool staged(std::string_view name) const;
  // The bytes of a staged file.
  std::optional<std::string> ReadStaged(std::string_view name, uint64_t maxBytes = 256ull << 20) const;
  // Switches to the staged files (the names not staged keep what they hold); the set in use
  // becomes the previous one. Staged files equal to those in use are left out, and with nothing
  // left nothing changes (the previous set stays). False, with the store unchanged, on failure.
  bool Commit(std::string* error = nullptr);
  // Throws the staged files away.
  void Discard();

  // True when a previous set is kept and it differs from the set in use.
  bool HasPrevious() const;
  // A file of the previous set (none when absent).
  std::optional<std::string> ReadPrevious(std::string_view name, uint64_t maxBytes = 256ull << 20) const;
  // Switches back to the previous set, whole (a name it lacks is removed); the previous set is kept.
  bool RestorePrevious(std::string* error = nullptr);
  // Remembers the version record in use as one whose module failed its first start here, so that
  // the same publication is not installed again; a later publication is taken as usual.
  void RefuseInUse();
  bool Refused(std::string_view recordText) const;

  // The relative paths inside the store that belong to the sets' own bookkeeping.
  static std::string StagingPath(std::string_view name);
  static std::string PreviousPath(std::string_view name);

 private:
  static bool IsSetName(std::string_view name);
  bool SameAsInUse(std::string_view staged, std::string_view name) const;
  // Writes the journal and applies it.
  bool Switch(const std::vector<std::string>& steps, std::string* error);
  // Applies every step of a journal (each may already have been done) and removes it; false, with
  // the journal kept, when a step failed.
  bool Apply(const std::vector<std::string>& steps);

  platform::WritableStore& store_;
};

}  // namespace framework
