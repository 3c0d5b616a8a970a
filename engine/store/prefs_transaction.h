#pragma once
// A change that spans several keys of the store (a win, a purchase): every write made while the
// scope lives is committed together when it ends, or none is. The writes still happen at the
// moment of the change; nothing waits for a save step. Scopes nest; the outermost one commits.
// A scope left by an exception rolls its writes back, on disk and in what the store reads.

namespace engine {

class PlayerPrefs;

class PrefsTransaction {
 public:
  explicit PrefsTransaction(PlayerPrefs& prefs);
  ~PrefsTransaction();
  PrefsTransaction(const PrefsTransaction&) = delete;
  PrefsTransaction& operator=(const PrefsTransaction&) = delete;

 private:
  PlayerPrefs& prefs_;
  int uncaught_;
};

}  // namespace engine
