/*
 * Keeps the environment in one atomic. Relaxed order suffices for the lone value but publishes no
 * other data.
 */
#include "framework/core/game_env.h"

#include <atomic>

namespace framework {

namespace {
std::atomic<GameMakeEnv> g_gameEnv{GameMakeEnv::Dev};
}  // namespace

GameMakeEnv CurrentGameEnv() { return g_gameEnv.load(std::memory_order_relaxed); }

void SetCurrentGameEnv(GameMakeEnv env) { g_gameEnv.store(env, std::memory_order_relaxed); }

}  // namespace framework
