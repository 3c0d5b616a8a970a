/*
 * Builds validators that parse the whole option text with std::from_chars and return an empty
 * string to accept it or a message to refuse it. FractionList and ParseFractionList split with the
 * same helper, so the values read are the parts that were checked.
 */
#include "app/option_checks.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {

namespace {
// Empty when `text` is a fraction, else why not.
std::string FractionError(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars also reads "inf" and "nan", hence the finiteness test; `ptr != end` refuses
  // trailing text such as "0.5x".
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
    return "'" + text + "' is not a number";
  if (v < 0.0 || v > 1.0) return "'" + text + "' is not from 0 to 1";
  return {};
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream s(text);
  for (std::string part; std::getline(s, part, ',');) parts.push_back(part);
  // getline yields nothing after a final comma, so "0.2," gets its empty second part here and is
  // refused as not a number.
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}
}  // namespace

CLI::Validator WholeNumber(uint64_t min, uint64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        uint64_t v = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        // Too many digits still parse to the end, so overflow passes this test and is reported
        // below as out of range.
        if (text.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
          return "'" + text + "' is not a whole number";
        if (ec == std::errc::result_out_of_range || v < min || v > max)
          return "'" + text + "' is not from " + std::to_string(min) + " to " + std::to_string(max);
        return {};
      },
      min == 0 && max == UINT64_MAX ? std::string() : std::to_string(min) + ".." + std::to_string(max));
}

CLI::Validator Fraction() {
  return CLI::Validator([](std::string& text) { return FractionError(text); }, "0..1");
}

CLI::Validator FractionList() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        for (const std::string& part : SplitCommas(text))
          if (std::string error = FractionError(part); !error.empty()) return error;
        return {};
      },
      "0..1[,0..1...]");
}

std::vector<double> ParseFractionList(const std::string& text) {
  std::vector<double> values;
  for (const std::string& part : SplitCommas(text)) {
    double v = 0.0;
    // The result is not checked, so the text must have passed FractionList() first; an unreadable
    // part would become 0.
    std::from_chars(part.data(), part.data() + part.size(), v);
    values.push_back(v);
  }
  return values;
}

}  // namespace app
