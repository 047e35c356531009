#pragma once

#include "CoreMinimal.h"

#include <epoxy/gl.h>

#include <string>

// Compiles and links a GL program from whole vertex and fragment sources. 0, with the driver's
// log in OutError, when a shader does not compile or the program does not link.
GLuint LinkGLProgram(const std::string& VertexSource, const std::string& FragmentSource, FString& OutError);
