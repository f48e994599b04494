#pragma once
// The OpenGL entry points the viewer uses beyond GL 1.1, looked up once from
// the context SDL created (a 3.3 core context exports them only through the
// driver's lookup, not through the library's symbols), plus the few shader
// helpers the scene and the ImGui renderer share.
#include <SDL2/SDL_opengl.h>

#include <string>

namespace cm::viewer::gl {

// clang-format off
#define CM_VIEWER_GL_FUNCTIONS(X)                                   \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                          \
  X(PFNGLATTACHSHADERPROC, AttachShader)                            \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                      \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                          \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                  \
  X(PFNGLBUFFERDATAPROC, BufferData)                                \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                          \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                          \
  X(PFNGLCREATESHADERPROC, CreateShader)                            \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                          \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                          \
  X(PFNGLDELETESHADERPROC, DeleteShader)                            \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)        \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)      \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                      \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                  \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                            \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                    \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                              \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                              \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                            \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                  \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                  \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                  \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                    \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)
// clang-format on

#define CM_VIEWER_GL_DECLARE(type, name) extern type name;
CM_VIEWER_GL_FUNCTIONS(CM_VIEWER_GL_DECLARE)
#undef CM_VIEWER_GL_DECLARE

// Looks every entry point up in the current context; false (and the name of
// the first missing one in `why`) when the driver lacks one.
bool Load(std::string* why);

// A linked program from a vertex and a fragment shader (GLSL 330 core);
// 0 with the compiler's or linker's message in `why` on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* why);

}  // namespace cm::viewer::gl
