#pragma once
// Memory of scene objects and their components. A scene switch removes thousands of objects and
// builds thousands more of the same few sizes (a crowd, a court, a results page): their blocks go
// round through these lists rather than through the heap. Sizes are rounded up to 16 bytes; blocks
// over 1 KiB come from the heap as usual. Main thread only, as every scene object is.

#include "engine/scene/block_pool.h"

namespace engine {

struct SceneObjectBlocks;
using SceneObjectPool = BlockPool<SceneObjectBlocks, 16, 64, 0, 0>;

}  // namespace engine
