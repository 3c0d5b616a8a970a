#pragma once
// Frames of sequences (coroutine frames), kept for reuse once their sequence has ended, so that
// starting a sequence in the middle of play allocates nothing once as many sequences of that size
// have run at the same time before. Sizes are rounded up to 64 bytes; frames over 2 KiB come from
// the heap as usual. Each size starts with 4 frames kept (132 KiB in all) and room for 16 before
// its list grows, so that the first sequences of a size started in the middle of play allocate
// nothing either. Main thread only, as every sequence is.

#include "engine/scene/block_pool.h"

namespace engine {

struct SequenceFrameBlocks;
using SequenceFramePool = BlockPool<SequenceFrameBlocks, 64, 32, 4, 16>;

}  // namespace engine
