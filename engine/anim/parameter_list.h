#pragma once
// The named parameters of one kind on one controller. A controller has a handful of them, so a
// short list searched by name beats hashing the name on every get and set; entries never move
// out of the list, so the search is all a lookup costs. The first few live inside the list
// itself: naming one in the middle of play allocates nothing (names of up to 15 characters).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

template <class V>
class ParameterList {
 public:
  const V* Find(std::string_view name) const {
    for (std::size_t i = 0; i < inlineCount_; ++i)
      if (Matches(inline_[i].key, name)) return &inline_[i].value;
    for (const auto& [key, value] : more_)
      if (Matches(key, name)) return &value;
    return nullptr;
  }
  V* Find(std::string_view name) { return const_cast<V*>(std::as_const(*this).Find(name)); }
  // The position of the named entry, made with its default value on first use. A position stays
  // that entry's for the life of the list.
  std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < inlineCount_; ++i)
      if (Matches(inline_[i].key, name)) return i;
    for (std::size_t i = 0; i < more_.size(); ++i)
      if (Matches(more_[i].key, name)) return kInline + i;
    const bool inlineEntry = inlineCount_ < kInline;
    Slot(name);
    return inlineEntry ? inlineCount_ - 1 : kInline + more_.size() - 1;
  }
  // The entry at a position IndexOf answered.
  V& At(std::size_t index) { return index < kInline ? inline_[index].value : more_[index - kInline].value; }
  const V& At(std::size_t index) const {
    return index < kInline ? inline_[index].value : more_[index - kInline].value;
  }
  // The named entry, made with its default value on first use.
  V& Slot(std::string_view name) {
    if (V* v = Find(name)) return *v;
    if (inlineCount_ < kInline) {
      Entry& e = inline_[inlineCount_++];
      e.key.assign(name);
      e.value = V{};
      return e.value;
    }
    more_.push_back(Entry{std::string(name), V{}});
    return more_.back().value;
  }

 private:
  static constexpr std::size_t kInline = 4;
  // Names are a few characters: compared in place, which beats a call into the library's memcmp.
  static bool Matches(const std::string& key, std::string_view name) {
    const std::size_t n = name.size();
    if (key.size() != n) return false;
    const char* a = key.data();
    const char* b = name.data();
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  struct Entry {
    std::string key;
    V value{};
  };
  std::array<Entry, kInline> inline_;
  std::size_t inlineCount_ = 0;
  std::vector<Entry> more_;
};

}  // namespace engine
