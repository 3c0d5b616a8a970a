#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace framework {

// What the adapter service offers its callers: the adapter's operations from OpenDatabase on.
class IDatabaseAdapterInterface {
 public:
  virtual ~IDatabaseAdapterInterface() = default;

  virtual void OpenDatabase(std::string_view name) = 0;
  virtual void CloseDatabase() = 0;
  virtual void Query(std::string_view sql) = 0;
  virtual bool Read() = 0;
  virtual uint8_t GetByte(int index) = 0;
  virtual int16_t GetShort(int index) = 0;
  virtual int32_t GetInt(int index) = 0;
  virtual int64_t GetLong(int index) = 0;
  virtual float GetFloat(int index) = 0;
  virtual std::string GetString(int index) = 0;
};

}  // namespace framework
