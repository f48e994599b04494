/*
 * Holds OpenGL functions as pointers looked up through SDL at run time, and builds shader programs
 * with them. One macro list produces both the definitions and the lookups, so the two cannot drift
 * apart. Load must succeed before BuildProgram runs, which calls through these pointers; until
 * then they are null.
 */
#include "viewer_gl.h"

#include <SDL2/SDL.h>

#include <vector>

namespace cm::viewer::gl {

#define CM_VIEWER_GL_DEFINE(type, name) type name = nullptr;
CM_VIEWER_GL_FUNCTIONS(CM_VIEWER_GL_DEFINE)
#undef CM_VIEWER_GL_DEFINE

bool Load(std::string* why) {
#define CM_VIEWER_GL_LOAD(type, name)                               \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  if (!name) {                                                      \
    if (why) *why = "the OpenGL driver has no gl" #name;            \
    return false;                                                   \
  }
  // Expands to one lookup and check per entry, CreateShader being sought as glCreateShader; the
  // first missing one ends the load.
  CM_VIEWER_GL_FUNCTIONS(CM_VIEWER_GL_LOAD)
#undef CM_VIEWER_GL_LOAD
  return true;
}

namespace {

GLuint Compile(GLenum kind, const char* source, std::string* why) {
  GLuint shader = CreateShader(kind);
  ShaderSource(shader, 1, &source, nullptr);
  CompileShader(shader);
  GLint ok = GL_FALSE;
  GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zero byte, so the log reads as an empty string when the driver reports no length.
  std::vector<char> log(size_t(length > 0 ? length : 1), '\0');
  GetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  if (why)
    *why = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  DeleteShader(shader);
  return 0;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* why) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, why);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, why);
  if (!fs) {
    DeleteShader(vs);
    return 0;
  }
  GLuint program = CreateProgram();
  AttachShader(program, vs);
  AttachShader(program, fs);
  LinkProgram(program);
  // OpenGL only marks an attached shader for deletion, so the program keeps both until it is
  // deleted itself.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = GL_FALSE;
  GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(size_t(length > 0 ? length : 1), '\0');
  GetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
  if (why) *why = std::string("shader program: ") + log.data();
  DeleteProgram(program);
  return 0;
}

}  // namespace cm::viewer::gl
