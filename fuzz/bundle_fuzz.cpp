// The bundle (ZIP) reader over archive bytes, from memory and from a file. Every name it lists is
// a safe relative path, and reading any entry with a cap gives at most the cap.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/io/bundle_reader.h"

namespace {

constexpr uint64_t kCap = 1 << 16;

// A relative path of plain segments.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

void Check(const platform::BundleReader& bundle) {
  for (const std::string& name : bundle.Names()) {
    if (!IsSafeName(name)) {
      std::fprintf(stderr, "unsafe name listed: %s\n", name.c_str());
      std::abort();
    }
    if (!bundle.Has(name)) std::abort();
    const auto bytes = bundle.Read(name, kCap);
    if (bytes && bytes->size() > kCap) std::abort();
  }
  bundle.Read("not/in/the/bundle", kCap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(fuzzsupport::AsText(data, size));
  std::string error;
  if (auto bundle = platform::BundleReader::OpenMemory(bytes, &error)) {
    Check(*bundle);
  } else if (error.empty()) {
    std::abort();
  }
  // The file path goes through libzip's file source: the same archive must open the same way.
  const auto file = fuzzsupport::ScratchDir() / "bundle.dat";
  fuzzsupport::WriteFile(file, bytes);
  std::string fileError;
  auto fromFile = platform::BundleReader::Open(file, &fileError);
  auto fromMemory = platform::BundleReader::OpenMemory(bytes, nullptr);
  if (static_cast<bool>(fromFile) != static_cast<bool>(fromMemory)) {
    std::fprintf(stderr, "file and memory opens disagree: %s\n", fileError.c_str());
    std::abort();
  }
  if (fromFile && fromFile->Names() != fromMemory->Names()) std::abort();
  return 0;
}
