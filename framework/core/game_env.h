#pragma once
// The environment the boot object runs in, readable process-wide. The boot object sets it from its
// scene setting; the logger reads it.

namespace framework {

// Development or release environment.
enum class GameMakeEnv { Dev = 0, Make = 1 };

// Dev until set. Safe from any thread.
GameMakeEnv CurrentGameEnv();
void SetCurrentGameEnv(GameMakeEnv env);

}  // namespace framework
