/*
 * Turns named series of numbers into one self-contained SVG string. The constructor fixes the
 * categories, so they must be complete before AddSeries fits each series to their count; Svg then
 * indexes the values without further checks. Svg first settles the axis top, then derives every
 * coordinate from it and the size constants, writing title, grid, bars and legend in that order.
 * It changes no member, so it can be called repeatedly as series are added.
 */
#include "app/svg_bar_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace app {

namespace {
constexpr const char* kColours[] = {"#3b6fb6", "#e0863a", "#4a9a5b", "#b8474a", "#7d5fb0", "#8c6d4f"};
constexpr double kWidth = 760, kHeight = 300, kLeft = 56, kRight = 16, kTop = 34, kBottom = 64;

std::string Number(double v) {
  char buffer[32];
  // Whole numbers and values from 100 up get no decimals, others two significant digits: 2.5 stays
  // "2.5", 37.5 becomes "38".
  std::snprintf(buffer, sizeof buffer, std::abs(v) >= 100 || v == std::floor(v) ? "%.0f" : "%.2g", v);
  return buffer;
}
}  // namespace

SvgBarChart::SvgBarChart(std::string title, std::vector<std::string> categories, std::string valueUnit)
    : title_(std::move(title)), categories_(std::move(categories)), unit_(std::move(valueUnit)) {}

void SvgBarChart::AddSeries(std::string name, std::vector<double> values) {
  // Missing values become 0 and surplus ones are dropped, which keeps values[c] in Svg within
  // range.
  values.resize(categories_.size(), 0.0);
  series_.push_back({std::move(name), std::move(values)});
}

std::string SvgBarChart::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SvgBarChart::Svg() const {
  double top = maximum_;
  for (const Series& s : series_)
    for (double v : s.values) top = std::max(top, v);
  // With no series, or nothing above zero, a top of 0 would reach log10 and the division in the
  // bar height.
  if (top <= 0) top = 1;
  // A round axis: 1, 2, 2.5 or 5 times a power of ten per grid step.
  const double step = top / 4.0, power = std::pow(10.0, std::floor(std::log10(step)));
  // A largest value of 90 gives step 22.5 and power 10, so 2.5 is chosen and the top becomes 100.
  // The small tolerance keeps a step that is already round from moving up through rounding.
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= step - 1e-9) {
      top = 4.0 * m * power;
      break;
    }
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  const double slot = categories_.empty() ? plotW : plotW / static_cast<double>(categories_.size());
  // The bars of a category share 80% of its slot; x0 below leaves a tenth free on each side.
  const double bar = series_.empty() ? 0 : slot * 0.8 / static_cast<double>(series_.size());
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
    << "\" font-family=\"sans-serif\" font-size=\"11\">";
  s << "<text x=\"" << kLeft << "\" y=\"18\" font-size=\"14\" font-weight=\"bold\">" << Escape(title_) << "</text>";
  for (int i = 0; i <= 4; ++i) {
    const double v = top * i / 4.0, y = kTop + plotH * (1.0 - i / 4.0);
    s << "<line x1=\"" << kLeft << "\" x2=\"" << kWidth - kRight << "\" y1=\"" << y << "\" y2=\"" << y
      << "\" stroke=\"#ddd\"/><text x=\"" << kLeft - 4 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
      << Number(v) << Escape(unit_) << "</text>";
  }
  for (size_t c = 0; c < categories_.size(); ++c) {
    const double x0 = kLeft + slot * static_cast<double>(c) + slot * 0.1;
    for (size_t k = 0; k < series_.size(); ++k) {
      const double v = series_[k].values[c], h = plotH * v / top;
      s << "<rect x=\"" << x0 + bar * static_cast<double>(k) << "\" y=\"" << kTop + plotH - h << "\" width=\""
        << std::max(bar - 1, 1.0) << "\" height=\"" << h << "\" fill=\"" << kColours[k % std::size(kColours)]
        << "\"><title>" << Escape(series_[k].name) << " · " << Escape(categories_[c]) << ": " << Number(v)
        << Escape(unit_) << "</title></rect>";
    }
    s << "<text x=\"" << kLeft + slot * (static_cast<double>(c) + 0.5) << "\" y=\"" << kTop + plotH + 14
      << "\" text-anchor=\"middle\">" << Escape(categories_[c]) << "</text>";
  }
  double lx = kLeft;
  for (size_t k = 0; k < series_.size(); ++k) {
    s << "<rect x=\"" << lx << "\" y=\"" << kHeight - 22 << "\" width=\"10\" height=\"10\" fill=\""
      << kColours[k % std::size(kColours)] << "\"/><text x=\"" << lx + 14 << "\" y=\"" << kHeight - 13 << "\">"
      << Escape(series_[k].name) << "</text>";
    // Text width is only estimated, at 7 units per byte of the name, plus 24 for the swatch and
    // gaps.
    lx += 24 + 7.0 * static_cast<double>(series_[k].name.size());
  }
  s << "</svg>";
  return s.str();
}

}  // namespace app
