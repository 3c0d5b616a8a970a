/*
 * Drops messages that must not be shown, builds one prefixed line from the rest and writes it to
 * the engine console; a separate lookup answers whether a message code is logged.
 */
#include "framework/core/log/logger_q.h"

#include <string>

#include "engine/core/console.h"
#include "framework/core/game_env.h"

namespace framework {

const std::type_info& LoggerQ::STATIC_LOGGER = typeid(LoggerQ);

void LoggerQ::LogMessage(LogLevels level, LogText message) {
  if (message.IsNone()) return;
  if (level == LogLevels::Emergency && CurrentGameEnv() == GameMakeEnv::Make) return;
  const std::string_view name = LogLevelName(level);
  const std::string_view text = message.Text();
  std::string line;
  // 7 counts "[" and "] ==> ": Info with "ok" needs 4 + 2 + 7 = 13 characters.
  line.reserve(name.size() + text.size() + 7);
  line.append("[").append(name).append("] ==> ").append(text);
  engine::Console::Write(level == LogLevels::Error ? engine::LogChannel::Error : engine::LogChannel::Normal, line);
}

const std::unordered_map<std::int32_t, bool>& LoggerQ::netLogMessageFilter() {
  // Built on the first call and const, so concurrent readers need no lock.
  static const std::unordered_map<std::int32_t, bool> filter;
  return filter;
}

bool LoggerQ::IsLogByMessageCode(std::int32_t code) {
  const auto& filter = netLogMessageFilter();
  auto it = filter.find(code);
  return it != filter.end() && it->second;
}

}  // namespace framework
