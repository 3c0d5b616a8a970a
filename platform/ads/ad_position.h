#pragma once
// Where a banner sits on the screen.

namespace platform {

enum class AdPosition { Top, Bottom };

}  // namespace platform
