/*
 * Brackets a group of store writes between BeginChange and EndChange.
 */
#include "engine/store/prefs_transaction.h"

#include <exception>

#include "engine/store/player_prefs.h"

namespace engine {

PrefsTransaction::PrefsTransaction(PlayerPrefs& prefs) : prefs_(prefs), uncaught_(std::uncaught_exceptions()) {
  prefs_.BeginChange();
}

// Compares counts, so a scope opened during unwinding still commits if it ends without a new
// exception.
PrefsTransaction::~PrefsTransaction() { prefs_.EndChange(std::uncaught_exceptions() == uncaught_); }

}  // namespace engine
