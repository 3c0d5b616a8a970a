#pragma once
// A linked vertex + fragment shader program. Uniform locations are looked up once per name.

#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "app/window/gl_api.h"

namespace app::window {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure the program stays empty and `error` says why.
  bool Build(std::string_view vertexSource, std::string_view fragmentSource, std::string& error);
  bool valid() const { return id_ != 0; }
  void Use() const { glUseProgram(id_); }

  // Setters apply to the program in use; unknown names are ignored (the compiler may drop them).
  void Set(std::string_view name, int v);
  void Set(std::string_view name, float v);
  void Set(std::string_view name, const glm::vec2& v);
  void Set(std::string_view name, const glm::vec3& v);
  void Set(std::string_view name, const glm::vec4& v);
  void Set(std::string_view name, const glm::mat3& v);
  void Set(std::string_view name, const glm::mat4& v);
  void SetArray(std::string_view name, const glm::vec4* v, int count);
  void SetArray(std::string_view name, const float* v, int count);

 private:
  GLint Location(std::string_view name);

  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace app::window
