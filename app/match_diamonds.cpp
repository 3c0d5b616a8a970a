/*
 * Splits balance changes by sign: from 10, balances of 15 and 12 outside a bonus round give earned
 * 5, spent 3.
 */
#include "app/match_diamonds.h"

namespace app {

void MatchDiamonds::Watch(int balance, bool bonusRound) {
  const int change = balance - balance_;
  balance_ = balance;
  if (change < 0)
    spent_ -= change;
  else if (!bonusRound)
    earned_ += change;
}

void MatchDiamonds::TakeMatch(int& earned, int& spent) {
  earned = earned_;
  spent = spent_;
  earned_ = spent_ = 0;
}

}  // namespace app
