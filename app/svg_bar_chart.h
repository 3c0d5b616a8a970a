#pragma once
// A bar chart drawn as inline SVG: categories along the bottom, one bar per series in each, a value
// axis from 0 and a legend. Plain markup, no script, so that a page carrying it stands alone.

#include <string>
#include <vector>

namespace app {

class SvgBarChart {
 public:
  SvgBarChart(std::string title, std::vector<std::string> categories, std::string valueUnit);

  // One value per category.
  void AddSeries(std::string name, std::vector<double> values);
  // The axis maximum; by default the largest value.
  void SetMaximum(double maximum) { maximum_ = maximum; }
  std::string Svg() const;

  static std::string Escape(const std::string& text);

 private:
  struct Series {
    std::string name;
    std::vector<double> values;
  };
  std::string title_;
  std::vector<std::string> categories_;
  std::string unit_;
  std::vector<Series> series_;
  double maximum_ = 0.0;
};

}  // namespace app
