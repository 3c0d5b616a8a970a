#pragma once
// Checks of command-line values, run on the text before it is converted: a value that is not what
// the option takes stops the command with a message naming the option and the value.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// A whole number written in decimal digits, from `min` to `max`.
CLI::Validator WholeNumber(uint64_t min = 0, uint64_t max = UINT64_MAX);
// A finite number from 0 to 1.
CLI::Validator Fraction();
// One or more fractions separated by commas ("0.2,0.5,0.8").
CLI::Validator FractionList();
// Reads a list FractionList() has accepted.
std::vector<double> ParseFractionList(const std::string& text);

}  // namespace app
