// An outfit file, read through the built-in resources as the game reads a character's look. Any
// input must give an outfit or none, never a crash or an exception.

#include "engine/assets/builtin_assets.h"
#include "fuzz/fuzz_support.h"
#include "game/progress/outfit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto root = fuzzsupport::ScratchDir() / "content";
  fuzzsupport::WriteFile(root / "builtin" / "outfits" / "Outfit_0.json", fuzzsupport::AsText(data, size));
  const engine::BuiltinAssets assets(root);  // fresh: the resources cache what they read
  game::Outfit::Load(assets, "Outfit_0");
  return 0;
}
