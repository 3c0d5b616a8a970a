// The resource manager's name map: one resource list of 20 000 entries read and mapped (asset
// name → bundle file, UI packages) against a plain nlohmann parse of the same text into a document.
// The goal is to stay within 2x of the plain parse.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/support/ratio_reporter.h"
#include "framework/core/resources/resources_asset_bundle_loader.h"
#include "framework/core/update/asset_bundle_version.h"

namespace {

constexpr int kEntries = 20000;

std::string Hex(std::mt19937_64& random, int digits) {
  static const char* kDigits = "0123456789abcdef";
  std::string out(static_cast<size_t>(digits), '0');
  for (auto& c : out) c = kDigits[random() & 15];
  return out;
}

// A list shaped like a real one: a few assets per bundle, every kind, a UI package now and then.
const std::string& ListText() {
  static const std::string text = [] {
    std::mt19937_64 random(20000);
    framework::AssetBundleVersion list;
    list.Count = kEntries;
    list.VersionNubmer = "1.0.0";
    const char* kinds[] = {".template", ".json", ".png", ".data", ".ogg", ".bytes"};
    for (int i = 0; i < kEntries; ++i) {
      framework::AssetBundleVersionItem item;
      const bool ui = i % 50 == 0;
      item.ItemName = (ui ? (i % 100 == 0 ? "desc_pkg" : "res_pkg") : "bundle_") + std::to_string(i);
      item.MD5 = Hex(random, 32);
      item.SHA256 = Hex(random, 64);
      item.AssetPathType = static_cast<framework::AssetPathType>(i % 3);
      item.size = static_cast<int64_t>(random() % 5000000);
      const int assets = 1 + static_cast<int>(random() % 3);
      for (int a = 0; a < assets; ++a)
        item.AssetsList.push_back("assets/group_" + std::to_string(i % 97) + "/asset_" + std::to_string(i) + "_" +
                                  std::to_string(a) + kinds[(i + a) % 6]);
      list.AssetBundleVersionItems.push_back(std::move(item));
    }
    return list.ToJson();
  }();
  return text;
}

void BM_PlainParse(benchmark::State& state) {
  const std::string& text = ListText();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NameMap(benchmark::State& state) {
  const std::string& text = ListText();
  for (auto _ : state) {
    framework::ResourcesAssetBundleLoader loader(nullptr, nullptr);
    loader.MapList(text, "/packaged/AssetBundles/Windows", true);
    benchmark::DoNotOptimize(loader.assetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameMap)->Unit(benchmark::kMillisecond);

class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double base = Get("BM_PlainParse");
    const double map = Get("BM_NameMap");
    if (base <= 0 || map <= 0) return;
    const double ratio = map / base;
    const bool met = ratio <= 2.0;
    Goal(met);
    std::printf("name map of %d entries vs plain parse: %.2f× (goal 2×: %s)\n", kEntries, ratio,
                met ? "met" : "missed");
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter);
}
