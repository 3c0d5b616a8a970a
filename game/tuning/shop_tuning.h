#pragma once
// The character shop's price, and with it the match scene's "character available" mark.

namespace game {

struct ShopTuning {
  int characterPrice = 25;  // diamonds for one locked character
  // The match scene's "character available" mark shows from this balance. Built in it is 20, below
  // the price; a tuning that sets the price sets the mark to it as well.
  int availableMark = 20;
};

}  // namespace game
