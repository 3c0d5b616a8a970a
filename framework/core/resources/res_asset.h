#pragma once

#include <string>
#include <string_view>

namespace framework {

// A loaded asset: its name (file name without extension), its extension with the dot (".json")
// and its bytes. The engine builds its objects, scenes and controllers from code, so every kind
// is held as bytes here.
struct ResAsset {
  std::string name;
  std::string extension;
  std::string bytes;

  // The content of a text asset (a ".json" or ".bytes" file); the raw bytes of any other kind.
  const std::string& Text() const { return bytes; }
  bool IsText() const { return extension == ".json" || extension == ".bytes"; }
  // A scene-object template (".template").
  bool IsObjectTemplate() const { return extension == ".template"; }
};

}  // namespace framework
