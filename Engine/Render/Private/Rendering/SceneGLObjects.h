#pragma once

#include <epoxy/gl.h>

#include "CoreMinimal.h"
#include "Math/Box.h"
#include "Math/IntPoint.h"
#include "SceneMeshData.h"

// Vertex attribute locations of SceneShaders::MeshVertex.
namespace SceneAttributes
{
constexpr GLuint Position = 0;
constexpr GLuint Normal = 1;
constexpr GLuint UV = 2;
constexpr GLuint Color = 3;
constexpr GLuint Instance = 4;
constexpr GLuint InstanceNormal = 8;
// Per instance: a column-major 4x4 matrix, then a column-major 3x3 normal matrix.
constexpr int32 InstanceFloats = 16 + 9;
} // namespace SceneAttributes

// Tells one upload of vertex data from every other, across meshes and frames.
uint64 NextSceneUploadStamp();
// Mixes Value into the key Seed (keys tell draws and their inputs apart from frame to frame).
uint64 CombineSceneKey(uint64 Seed, uint64 Value);

// A linked GL program of the scene, deleted by Release.
struct FGLProgram
{
	GLuint Id = 0;

	void Release();
	GLint Location(const char* Name) const { return glGetUniformLocation(Id, Name); }

protected:
	// Links "#version 330 core", Defines, then each source.
	bool Link(const char* Vertex, const char* Fragment, const char* Defines, FString& OutError);
};

// A program drawing meshes, with the locations of its uniforms.
struct FMeshProgram : FGLProgram
{
	GLint Model = -1;
	GLint ModelNormal = -1;
	GLint ViewProjection = -1;
	GLint ShadowMatrix = -1;
	GLint ShadowNormalOffset = -1;
	GLint Color = -1;
	GLint Emissive = -1;
	GLint SoftSpec = -1;
	GLint RimSheen = -1;
	GLint Opacity = -1;
	GLint FresnelStrength = -1;
	GLint Intensity = -1;
	GLint CameraPosition = -1;
	GLint SunDirection = -1;
	GLint SunColor = -1;
	GLint SkyColor = -1;
	GLint GroundColor = -1;
	GLint ShadowMap = -1;
	GLint ShadowTexel = -1;
	GLint ShadowEnabled = -1;
	// The frame whose view uniforms are set.
	uint64 FrameStamp = 0;

	bool Create(const char* Fragment, const char* Defines, FString& OutError);
};

// A full-screen program of the post chain.
struct FPostProgram : FGLProgram
{
	bool Create(const char* Fragment, FString& OutError, const char* Defines = nullptr);
};

// The triangle a full-screen program draws, from no vertex data.
struct FFullscreenTriangle
{
	GLuint VertexArray = 0;

	void Create();
	void Release();
	// Program over the whole of a target of Size (0 is the window).
	void Draw(const FPostProgram& Program, GLuint Framebuffer, FIntPoint Size) const;
};

// A framebuffer with one colour texture and an optional depth buffer.
struct FRenderTarget
{
	GLuint Framebuffer = 0;
	GLuint Color = 0;
	GLuint Depth = 0;
	FIntPoint Size = FIntPoint(0, 0);

	FRenderTarget() = default;
	FRenderTarget(const FRenderTarget&) = delete;
	FRenderTarget& operator=(const FRenderTarget&) = delete;
	~FRenderTarget() { Release(); }

	// Made anew, cleared to black; false when GL finds it incomplete.
	bool Create(FIntPoint InSize, GLenum InternalFormat, GLenum Format, GLenum Type, bool bWithDepth);
	void Release();
	bool IsCreated() const { return Framebuffer != 0; }
};

// Vertex and index buffers of one mesh with the vertex array that reads them.
struct FGpuMesh
{
	GLuint VertexArray = 0;
	GLuint VertexBuffer = 0;
	GLuint IndexBuffer = 0;
	TArray<FSceneMeshSection> Sections;
	FBox Bounds = FBox(ForceInit);
	bool bHasColors = false;
	// Which upload the buffers hold.
	uint64 Stamp = 0;

	FGpuMesh() = default;
	FGpuMesh(const FGpuMesh&) = delete;
	FGpuMesh& operator=(const FGpuMesh&) = delete;
	~FGpuMesh() { Release(); }

	bool IsDrawable() const { return VertexArray != 0 && !Sections.IsEmpty(); }

	// Keeps the buffer names, so vertex arrays of instanced components that read them stay valid.
	void Upload(const FSceneMeshData& Data);
	// With the vertex array being set up bound: the mesh's own attributes from its vertex buffer.
	void BindVertexAttributes(bool bWithColors) const;
	void Release();
};
