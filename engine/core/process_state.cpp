#include "engine/core/process_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {

namespace {

struct Entry {
  std::string name;
  int layer;
  ProcessState::Reset reset;
};

// Built on first use, so that a registration made while another file's statics are initialised
// finds it ready.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

bool ProcessState::Register(std::string_view name, int layer, Reset reset) {
  auto& entries = Entries();
  if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }))
    entries.push_back({std::string(name), layer, reset});
  return true;
}

void ProcessState::ResetAll() {
  std::vector<Entry> order = Entries();
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.name < b.name;
  });
  for (const Entry& e : order) e.reset();
}

}  // namespace engine
