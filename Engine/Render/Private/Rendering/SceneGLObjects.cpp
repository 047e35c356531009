/*
 * Wraps the GL objects the scene passes share: programs, the full-screen triangle, render targets
 * and meshes. Each holds plain GL names with 0 for none, and its Release zeroes them, so releasing
 * twice does no harm. Programs are linked from a common header plus the sources, and targets and
 * meshes can be filled again in place. Each mesh upload takes a fresh stamp, by which its contents
 * can be told from earlier ones.
 */
#include "SceneGLObjects.h"

#include "GL/GLProgram.h"
#include "SceneShaders.h"

#include <algorithm>
#include <cstddef>
#include <string>

uint64 NextSceneUploadStamp()
{
	static uint64 Stamp = 0;
	// The first stamp is 1, which leaves 0 free to mean not uploaded.
	return ++Stamp;
}

uint64 CombineSceneKey(uint64 Seed, uint64 Value)
{
	// Unsigned arithmetic wraps on purpose. Seed goes into the mixing as well as the final xor, so
	// combining the same values in another order gives a different key.
	Value += 0x9e3779b97f4a7c15ull + (Seed << 6) + (Seed >> 2);
	Value ^= Value >> 30;
	Value *= 0xbf58476d1ce4e5b9ull;
	Value ^= Value >> 27;
	Value *= 0x94d049bb133111ebull;
	return Seed ^ (Value ^ (Value >> 31));
}

// --- Programs ------------------------------------------------------------------------------------

void FGLProgram::Release()
{
	if (Id)
	{
		glDeleteProgram(Id);
		Id = 0;
	}
}

bool FGLProgram::Link(const char* Vertex, const char* Fragment, const char* Defines, FString& OutError)
{
	// GLSL wants #version ahead of everything but comments and blanks, so the defines follow it.
	// Each define must end with its own newline.
	const std::string Header = std::string("#version 330 core\n") + (Defines ? Defines : "");
	// Overwrites Id, so a program already held has to be released first.
	Id = LinkGLProgram(Header + Vertex, Header + Fragment, OutError);
	return Id != 0;
}

bool FMeshProgram::Create(const char* Fragment, const char* Defines, FString& OutError)
{
	if (!Link(SceneShaders::MeshVertex, Fragment, Defines, OutError))
	{
		return false;
	}
	// Looked up once after linking, since locations stay fixed until the program is linked again.
	Model = Location("uModel");
	ModelNormal = Location("uModelNormal");
	ViewProjection = Location("uViewProjection");
	ShadowMatrix = Location("uShadowMatrix");
	ShadowNormalOffset = Location("uShadowNormalOffset");
	Color = Location("uColor");
	Emissive = Location("uEmissive");
	SoftSpec = Location("uSoftSpec");
	RimSheen = Location("uRimSheen");
	Opacity = Location("uOpacity");
	FresnelStrength = Location("uFresnelStrength");
	Intensity = Location("uIntensity");
	CameraPosition = Location("uCameraPosition");
	SunDirection = Location("uSunDirection");
	SunColor = Location("uSunColor");
	SkyColor = Location("uSkyColor");
	GroundColor = Location("uGroundColor");
	ShadowMap = Location("uShadowMap");
	ShadowTexel = Location("uShadowTexel");
	ShadowEnabled = Location("uShadowEnabled");
	return true;
}

bool FPostProgram::Create(const char* Fragment, FString& OutError, const char* Defines)
{
	return Link(SceneShaders::FullscreenVertex, Fragment, Defines, OutError);
}

void FFullscreenTriangle::Create()
{
	// The core profile refuses to draw without a vertex array, even an empty one.
	if (!VertexArray)
	{
		glGenVertexArrays(1, &VertexArray);
	}
}

void FFullscreenTriangle::Release()
{
	if (VertexArray)
	{
		glDeleteVertexArrays(1, &VertexArray);
		VertexArray = 0;
	}
}

void FFullscreenTriangle::Draw(const FPostProgram& Program, GLuint Framebuffer, FIntPoint Size) const
{
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glViewport(0, 0, Size.X, Size.Y);
	glUseProgram(Program.Id);
	glBindVertexArray(VertexArray);
	// No buffers are attached, so the vertex shader has to make the three positions itself. Depth,
	// blend and scissor state are left to the caller.
	glDrawArrays(GL_TRIANGLES, 0, 3);
}

// --- Render targets ------------------------------------------------------------------------------

bool FRenderTarget::Create(FIntPoint InSize, GLenum InternalFormat, GLenum Format, GLenum Type, bool bWithDepth)
{
	// Frees the old objects first, so Create also serves to resize.
	Release();
	// A zero-sized attachment would make the framebuffer incomplete, so 0 by 600 becomes 1 by 600.
	Size = FIntPoint(std::max(InSize.X, 1), std::max(InSize.Y, 1));
	glGenTextures(1, &Color);
	glBindTexture(GL_TEXTURE_2D, Color);
	glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat), Size.X, Size.Y, 0, Format, Type, nullptr);
	// The default minifying filter expects mipmaps; with only level 0 the texture could not be
	// sampled.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glGenFramebuffers(1, &Framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Color, 0);
	if (bWithDepth)
	{
		glGenRenderbuffers(1, &Depth);
		glBindRenderbuffer(GL_RENDERBUFFER, Depth);
		// Depth and stencil share one packed buffer, attached to both points at once.
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size.X, Size.Y);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Depth);
	}
	const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	// Start from black: float targets read before their first write must not hold garbage.
	glViewport(0, 0, Size.X, Size.Y);
	glClearColor(0.f, 0.f, 0.f, 0.f);
	// Clears colour only; a pass that uses depth has to clear that itself. The clear obeys the
	// scissor test, so targets are to be made with it off.
	glClear(GL_COLOR_BUFFER_BIT);
	// The new framebuffer stays bound. On false the objects still exist, and the caller has to
	// release them.
	return bComplete;
}

void FRenderTarget::Release()
{
	if (Framebuffer)
	{
		glDeleteFramebuffers(1, &Framebuffer);
	}
	if (Color)
	{
		glDeleteTextures(1, &Color);
	}
	if (Depth)
	{
		glDeleteRenderbuffers(1, &Depth);
	}
	Framebuffer = Color = Depth = 0;
	Size = FIntPoint(0, 0);
}

// --- Meshes --------------------------------------------------------------------------------------

void FGpuMesh::Upload(const FSceneMeshData& Data)
{
	// The names are made once and kept, so a later upload refills the same vertex array and
	// anything holding its name stays valid.
	if (!VertexArray)
	{
		glGenVertexArrays(1, &VertexArray);
		glGenBuffers(1, &VertexBuffer);
		glGenBuffers(1, &IndexBuffer);
	}
	glBindVertexArray(VertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data.Vertices.Num() * sizeof(FSceneVertex)), Data.Vertices.GetData(), GL_DYNAMIC_DRAW);
	// This binding is recorded in the vertex array, so it must come after glBindVertexArray.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data.Indices.Num() * sizeof(uint32)), Data.Indices.GetData(), GL_DYNAMIC_DRAW);
	BindVertexAttributes(Data.bHasColors);
	// Unbound so that a later index buffer binding does not change this mesh.
	glBindVertexArray(0);
	Sections = Data.Sections;
	Bounds = Data.Bounds;
	bHasColors = Data.bHasColors;
	// Taken on every upload, even of equal data.
	Stamp = NextSceneUploadStamp();
}

void FGpuMesh::BindVertexAttributes(bool bWithColors) const
{
	using namespace SceneAttributes;
	// Sets up whichever vertex array is bound. glVertexAttribPointer records the buffer bound at
	// the time of the call, so this comes first.
	glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
	const GLsizei Stride = sizeof(FSceneVertex);
	glEnableVertexAttribArray(Position);
	glVertexAttribPointer(Position, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Position)));
	glEnableVertexAttribArray(Normal);
	glVertexAttribPointer(Normal, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Normal)));
	glEnableVertexAttribArray(UV);
	glVertexAttribPointer(UV, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, UV)));
	if (bWithColors)
	{
		glEnableVertexAttribArray(Color);
		// GL_TRUE normalises the bytes: 255 reaches the shader as 1.0 and 0 as 0.0.
		glVertexAttribPointer(Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Color)));
	}
	else
	{
		// Undoes the enable of an earlier upload with colours. The shader then reads the
		// attribute's constant value instead of the buffer.
		glDisableVertexAttribArray(Color);
	}
}

void FGpuMesh::Release()
{
	// The three names are made together, so testing one covers them all.
	if (VertexArray)
	{
		glDeleteVertexArrays(1, &VertexArray);
		glDeleteBuffers(1, &VertexBuffer);
		glDeleteBuffers(1, &IndexBuffer);
	}
	VertexArray = VertexBuffer = IndexBuffer = 0;
	Sections.Reset();
}
