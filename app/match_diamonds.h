#pragma once
// Follows the stored diamond balance frame by frame and splits its changes by match: what play
// earned and what the shop took since the last match was counted. Gains of a bonus round are the
// bonus round's own and are left out.

namespace app {

class MatchDiamonds {
 public:
  explicit MatchDiamonds(int balance) : balance_(balance) {}

  // The balance after a frame; `bonusRound` while a bonus round is played.
  void Watch(int balance, bool bonusRound);
  // Hands out the match's figures and starts the next match's.
  void TakeMatch(int& earned, int& spent);

 private:
  int balance_;
  int earned_ = 0;
  int spent_ = 0;
};

}  // namespace app
