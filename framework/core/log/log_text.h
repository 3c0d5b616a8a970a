#pragma once
// LogText: the message argument of the logger, a text or none. It views its text, so use it only as
// a parameter: Log::Info("text"), Log::Info(someString), Log::Info(nullptr) (none). A null
// const char* is none too.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class LogText {
 public:
  constexpr LogText(std::nullptr_t) noexcept {}                                      // NOLINT
  constexpr LogText(std::nullopt_t) noexcept {}                                      // NOLINT
  constexpr LogText(const char* text) noexcept                                       // NOLINT
      : text_(text ? std::string_view(text) : std::string_view()), none_(text == nullptr) {}
  constexpr LogText(std::string_view text) noexcept : text_(text), none_(false) {}  // NOLINT
  LogText(const std::string& text) noexcept : text_(text), none_(false) {}           // NOLINT
  constexpr LogText(std::optional<std::string_view> text) noexcept                   // NOLINT
      : text_(text.value_or(std::string_view())), none_(!text) {}

  constexpr bool IsNone() const noexcept { return none_; }
  constexpr std::string_view Text() const noexcept { return text_; }

 private:
  std::string_view text_;
  bool none_ = true;
};

}  // namespace framework
