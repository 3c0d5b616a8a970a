/*
 * Compiles and links shader pairs and sets their uniforms by name. Build takes both sources
 * through Compile and stores the program only once it has linked, so a failure leaves `id_` as it
 * was. The setters go through Location, which asks the driver once for a name and then answers
 * from the map.
 */
#include "app/window/gl_program.h"

#include <glm/gtc/type_ptr.hpp>

namespace app::window {

namespace {
GLuint Compile(GLenum kind, std::string_view source, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  // The length is passed because a string_view need not end in a zero byte.
  glShaderSource(s, 1, &text, &length);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(std::string_view vertexSource, std::string_view fragmentSource, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("link: ") + log;
    glDeleteProgram(p);
    return false;
  }
  id_ = p;
  // Uniform locations belong to one linked program and mean nothing in another.
  locations_.clear();
  return true;
}

GLint GlProgram::Location(std::string_view name) {
  auto it = locations_.find(std::string(name));
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, std::string(name).c_str());
  // A missing name is stored too, as -1, which glUniform calls silently ignore.
  locations_.emplace(std::string(name), loc);
  return loc;
}

// The location comes from `id_` but the value goes to the program in use, so Use() must come
// first.
void GlProgram::Set(std::string_view n, int v) { glUniform1i(Location(n), v); }
void GlProgram::Set(std::string_view n, float v) { glUniform1f(Location(n), v); }
void GlProgram::Set(std::string_view n, const glm::vec2& v) { glUniform2fv(Location(n), 1, glm::value_ptr(v)); }
void GlProgram::Set(std::string_view n, const glm::vec3& v) { glUniform3fv(Location(n), 1, glm::value_ptr(v)); }
void GlProgram::Set(std::string_view n, const glm::vec4& v) { glUniform4fv(Location(n), 1, glm::value_ptr(v)); }
void GlProgram::Set(std::string_view n, const glm::mat3& v) {
  glUniformMatrix3fv(Location(n), 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::Set(std::string_view n, const glm::mat4& v) {
  glUniformMatrix4fv(Location(n), 1, GL_FALSE, glm::value_ptr(v));
}
// Needs at least one element, since v[0] is referenced, and `count` of them in a row.
void GlProgram::SetArray(std::string_view n, const glm::vec4* v, int count) {
  glUniform4fv(Location(n), count, glm::value_ptr(v[0]));
}
void GlProgram::SetArray(std::string_view n, const float* v, int count) { glUniform1fv(Location(n), count, v); }

}  // namespace app::window
