/*
 * Builds a GL program in two stages: each source is compiled to a shader, then both are linked.
 * Every failure path deletes what was made so far and returns 0, so the caller owns nothing but a
 * program that linked.
 */
#include "GL/GLProgram.h"

namespace
{
GLuint CompileShader(GLenum Type, const std::string& Source, FString& OutError)
{
	const GLuint Shader = glCreateShader(Type);
	const char* Text = Source.c_str();
	glShaderSource(Shader, 1, &Text, nullptr);
	glCompileShader(Shader);
	GLint Ok = GL_FALSE;
	glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
	if (Ok != GL_TRUE)
	{
		// GL cuts a longer log to fit and ends it with a zero.
		char Log[2048] = {};
		glGetShaderInfoLog(Shader, sizeof(Log), nullptr, Log);
		OutError = FString::Printf(TEXT("shader did not compile: %s"), *FString::FromUTF8(Log));
		glDeleteShader(Shader);
		return 0;
	}
	return Shader;
}
} // namespace

GLuint LinkGLProgram(const std::string& VertexSource, const std::string& FragmentSource, FString& OutError)
{
	const GLuint VertexShader = CompileShader(GL_VERTEX_SHADER, VertexSource, OutError);
	if (!VertexShader)
	{
		return 0;
	}
	const GLuint FragmentShader = CompileShader(GL_FRAGMENT_SHADER, FragmentSource, OutError);
	if (!FragmentShader)
	{
		// The vertex shader already exists here and would leak.
		glDeleteShader(VertexShader);
		return 0;
	}
	const GLuint Program = glCreateProgram();
	glAttachShader(Program, VertexShader);
	glAttachShader(Program, FragmentShader);
	glLinkProgram(Program);
	// GL only marks an attached shader for deletion, so the program keeps both until it is deleted
	// itself.
	glDeleteShader(VertexShader);
	glDeleteShader(FragmentShader);
	GLint Ok = GL_FALSE;
	glGetProgramiv(Program, GL_LINK_STATUS, &Ok);
	if (Ok != GL_TRUE)
	{
		char Log[2048] = {};
		glGetProgramInfoLog(Program, sizeof(Log), nullptr, Log);
		OutError = FString::Printf(TEXT("shader program did not link: %s"), *FString::FromUTF8(Log));
		glDeleteProgram(Program);
		return 0;
	}
	return Program;
}
