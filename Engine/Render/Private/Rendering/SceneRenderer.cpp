#include <epoxy/gl.h>

#include "Rendering/SceneRenderer.h"

#include "SceneMeshData.h"
#include "SceneShaders.h"
#include "GL/GLProgram.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SkinnedMeshComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Materials/MaterialInterface.h"
#include "Rendering/SceneMaterialParams.h"
#include "Rendering/SceneView.h"
#include "UDynamicMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace
{
// Vertex attribute locations of MeshVertex.
constexpr GLuint AttribPosition = 0;
constexpr GLuint AttribNormal = 1;
constexpr GLuint AttribUV = 2;
constexpr GLuint AttribColor = 3;
constexpr GLuint AttribInstance = 4;
constexpr GLuint AttribInstanceNormal = 8;

// Per instance: a column-major 4x4 matrix, then a column-major 3x3 normal matrix.
constexpr int32 InstanceFloats = 16 + 9;

constexpr int32 NumShadingModels = 7;

// Tells one upload of vertex data from every other, across meshes and frames.
uint64 GUploadStamp = 0;

uint64 CombineKey(uint64 Seed, uint64 Value)
{
	Value += 0x9e3779b97f4a7c15ull + (Seed << 6) + (Seed >> 2);
	Value ^= Value >> 30;
	Value *= 0xbf58476d1ce4e5b9ull;
	Value ^= Value >> 27;
	Value *= 0x94d049bb133111ebull;
	return Seed ^ (Value ^ (Value >> 31));
}

// --- GL objects ----------------------------------------------------------------------------------

GLuint LinkProgram(const char* Vertex, const char* Fragment, const char* Defines, FString& OutError)
{
	const std::string Header = std::string("#version 330 core\n") + (Defines ? Defines : "");
	return LinkGLProgram(Header + Vertex, Header + Fragment, OutError);
}

// A linked GL program, deleted by Release.
struct FGLProgram
{
	GLuint Id = 0;

	void Release()
	{
		if (Id)
		{
			glDeleteProgram(Id);
			Id = 0;
		}
	}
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

	bool Create(const char* Fragment, const char* Defines, FString& OutError)
	{
		Id = LinkProgram(SceneShaders::MeshVertex, Fragment, Defines, OutError);
		if (!Id)
		{
			return false;
		}
		Model = glGetUniformLocation(Id, "uModel");
		ModelNormal = glGetUniformLocation(Id, "uModelNormal");
		ViewProjection = glGetUniformLocation(Id, "uViewProjection");
		ShadowMatrix = glGetUniformLocation(Id, "uShadowMatrix");
		ShadowNormalOffset = glGetUniformLocation(Id, "uShadowNormalOffset");
		Color = glGetUniformLocation(Id, "uColor");
		Emissive = glGetUniformLocation(Id, "uEmissive");
		SoftSpec = glGetUniformLocation(Id, "uSoftSpec");
		RimSheen = glGetUniformLocation(Id, "uRimSheen");
		Opacity = glGetUniformLocation(Id, "uOpacity");
		FresnelStrength = glGetUniformLocation(Id, "uFresnelStrength");
		Intensity = glGetUniformLocation(Id, "uIntensity");
		CameraPosition = glGetUniformLocation(Id, "uCameraPosition");
		SunDirection = glGetUniformLocation(Id, "uSunDirection");
		SunColor = glGetUniformLocation(Id, "uSunColor");
		SkyColor = glGetUniformLocation(Id, "uSkyColor");
		GroundColor = glGetUniformLocation(Id, "uGroundColor");
		ShadowMap = glGetUniformLocation(Id, "uShadowMap");
		ShadowTexel = glGetUniformLocation(Id, "uShadowTexel");
		ShadowEnabled = glGetUniformLocation(Id, "uShadowEnabled");
		return true;
	}
};

// A full-screen program of the post chain.
struct FPostProgram : FGLProgram
{
	bool Create(const char* Fragment, FString& OutError, const char* Defines = nullptr)
	{
		Id = LinkProgram(SceneShaders::FullscreenVertex, Fragment, Defines, OutError);
		return Id != 0;
	}
	GLint Location(const char* Name) const { return glGetUniformLocation(Id, Name); }
};

// A framebuffer with one colour texture and an optional depth buffer.
struct FRenderTarget
{
	GLuint Framebuffer = 0;
	GLuint Color = 0;
	GLuint Depth = 0;
	FIntPoint Size = FIntPoint(0, 0);

	bool Create(FIntPoint InSize, GLenum InternalFormat, GLenum Format, GLenum Type, bool bWithDepth)
	{
		Release();
		Size = FIntPoint(std::max(InSize.X, 1), std::max(InSize.Y, 1));
		glGenTextures(1, &Color);
		glBindTexture(GL_TEXTURE_2D, Color);
		glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat), Size.X, Size.Y, 0, Format, Type, nullptr);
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
			glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size.X, Size.Y);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Depth);
		}
		const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
		// Start from black: float targets read before their first write must not hold garbage.
		glViewport(0, 0, Size.X, Size.Y);
		glClearColor(0.f, 0.f, 0.f, 0.f);
		glClear(GL_COLOR_BUFFER_BIT);
		return bComplete;
	}

	void Release()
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
	void Upload(const FSceneMeshData& Data)
	{
		if (!VertexArray)
		{
			glGenVertexArrays(1, &VertexArray);
			glGenBuffers(1, &VertexBuffer);
			glGenBuffers(1, &IndexBuffer);
		}
		glBindVertexArray(VertexArray);
		glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data.Vertices.Num() * sizeof(FSceneVertex)), Data.Vertices.GetData(), GL_DYNAMIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Data.Indices.Num() * sizeof(uint32)), Data.Indices.GetData(), GL_DYNAMIC_DRAW);
		BindVertexAttributes(Data.bHasColors);
		glBindVertexArray(0);
		Sections = Data.Sections;
		Bounds = Data.Bounds;
		bHasColors = Data.bHasColors;
		Stamp = ++GUploadStamp;
	}

	// With GL_ARRAY_BUFFER bound to this mesh's vertices, inside the vertex array being set up.
	void BindVertexAttributes(bool bWithColors) const
	{
		glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
		const GLsizei Stride = sizeof(FSceneVertex);
		glEnableVertexAttribArray(AttribPosition);
		glVertexAttribPointer(AttribPosition, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Position)));
		glEnableVertexAttribArray(AttribNormal);
		glVertexAttribPointer(AttribNormal, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Normal)));
		glEnableVertexAttribArray(AttribUV);
		glVertexAttribPointer(AttribUV, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, UV)));
		if (bWithColors)
		{
			glEnableVertexAttribArray(AttribColor);
			glVertexAttribPointer(AttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, Stride, reinterpret_cast<const void*>(offsetof(FSceneVertex, Color)));
		}
		else
		{
			glDisableVertexAttribArray(AttribColor);
		}
	}

	void Release()
	{
		if (VertexArray)
		{
			glDeleteVertexArrays(1, &VertexArray);
			glDeleteBuffers(1, &VertexBuffer);
			glDeleteBuffers(1, &IndexBuffer);
		}
		VertexArray = VertexBuffer = IndexBuffer = 0;
		Sections.Reset();
	}
};

struct FStaticMeshEntry
{
	TWeakObjectPtr<UStaticMesh> Mesh;
	uint32 GeometrySerial = 0;
	FGpuMesh Gpu;
};

bool SameSplineShape(const USplineMeshComponent& Spline, const FSplineMeshParams& P, ESplineMeshAxis::Type Axis, const FVector& Up, bool bSmooth)
{
	const FSplineMeshParams& C = Spline.GetSplineParams();
	return C.StartPos == P.StartPos && C.StartTangent == P.StartTangent && C.StartScale == P.StartScale && C.StartRoll == P.StartRoll
		&& C.StartOffset == P.StartOffset && C.EndPos == P.EndPos && C.EndTangent == P.EndTangent && C.EndScale == P.EndScale
		&& C.EndRoll == P.EndRoll && C.EndOffset == P.EndOffset && Spline.GetForwardAxis() == Axis && Spline.GetSplineUpDir() == Up
		&& Spline.bSmoothInterpRollScale == bSmooth;
}

// GL data that belongs to one component: its own mesh copy (bent, skinned or dynamic), or the
// instance buffer and vertex array of an instanced component.
struct FComponentEntry
{
	TWeakObjectPtr<UPrimitiveComponent> Component;
	FGpuMesh Gpu;
	// What Gpu was built from.
	const UObject* Source = nullptr;
	uint64 SourceSerial = ~0ull;
	FSplineMeshParams Spline;
	ESplineMeshAxis::Type SplineAxis = ESplineMeshAxis::X;
	FVector SplineUp = FVector::UpVector;
	bool bSplineSmooth = false;

	// Instanced components.
	GLuint InstanceArray = 0;
	GLuint InstanceBuffer = 0;
	GLuint InstanceArrayMeshBuffer = 0;
	bool bInstanceArrayColors = false;
	uint32 InstanceSerial = ~0u;
	uint64 InstanceStamp = 0;
	int32 InstanceCount = 0;
	FBox InstanceBounds = FBox(ForceInit);
	FBox InstanceBoundsForMesh = FBox(ForceInit);

	FComponentEntry() = default;
	FComponentEntry(const FComponentEntry&) = delete;
	FComponentEntry& operator=(const FComponentEntry&) = delete;
	~FComponentEntry()
	{
		if (InstanceArray)
		{
			glDeleteVertexArrays(1, &InstanceArray);
		}
		if (InstanceBuffer)
		{
			glDeleteBuffers(1, &InstanceBuffer);
		}
	}
};

// Pixels from Min (inclusive) to Max (exclusive), GL window coordinates.
struct FPixelRect
{
	FIntPoint Min = FIntPoint(0, 0);
	FIntPoint Max = FIntPoint(0, 0);
};

// One component to draw this frame.
struct FPrimitiveDraw
{
	UPrimitiveComponent* Component = nullptr;
	GLuint VertexArray = 0;
	const TArray<FSceneMeshSection>* Sections = nullptr;
	FGLMatrix Model;
	FGLNormalMatrix ModelNormal;
	int32 InstanceCount = 0;
	bool bHasColors = false;
	bool bMirrored = false;
	FBox WorldBounds = FBox(ForceInit);
	bool bCastShadow = false;
	bool bCustomDepth = false;
	bool bMainPass = true;
	// Equal only for the same geometry at the same place (for the shadow map's cache).
	uint64 ShapeKey = 0;
};

// One mesh section of a component with what it is drawn with.
struct FSectionDraw
{
	int32 Primitive = 0;
	int32 FirstIndex = 0;
	int32 NumIndices = 0;
	FSceneMaterialParams Material;
	double SortDepth = 0.0;
	uint64 ShapeKey = 0;
};

FVector4 ToVector4(const FLinearColor& Color)
{
	return FVector4(Color.R, Color.G, Color.B, Color.A);
}

double MatrixDeterminant3(const FMatrix& M)
{
	return M.M[0][0] * (M.M[1][1] * M.M[2][2] - M.M[1][2] * M.M[2][1]) - M.M[0][1] * (M.M[1][0] * M.M[2][2] - M.M[1][2] * M.M[2][0])
		+ M.M[0][2] * (M.M[1][0] * M.M[2][1] - M.M[1][1] * M.M[2][0]);
}

float ResolvePost(bool bOverride, float Value, float Default, float Weight)
{
	return bOverride ? Default + (Value - Default) * Weight : Default;
}
} // namespace

// --- State ---------------------------------------------------------------------------------------

struct FSceneRendererState
{
	FString Error;
	bool bReady = false;
	FSceneLightingSettings Lighting;
	FSceneRenderStats Stats;
	uint64 FrameNumber = 0;

	FMeshProgram ModelPrograms[NumShadingModels];
	FMeshProgram ShadowProgram;
	FMeshProgram MaskProgram;
	FPostProgram BrightPass;
	FPostProgram Downsample;
	FPostProgram Blur;
	FPostProgram Composite;
	FPostProgram CompositeOutline;
	GLuint EmptyVertexArray = 0;

	GLuint ShadowFramebuffer = 0;
	GLuint ShadowTexture = 0;
	int32 ShadowSize = 0;
	// The shadow map keeps what still casters drew: each frame it is restored where moving
	// casters drew the frame before, and they draw again. The cache holds the still casters only.
	GLuint ShadowCacheFramebuffer = 0;
	GLuint ShadowCacheTexture = 0;
	bool bShadowCacheValid = false;
	FBox ShadowFit = FBox(ForceInit);
	FVector ShadowFitSun = FVector::ZeroVector;
	TArray<uint64> ShadowCachedKeys;
	TArray<uint64> ShadowPreviousKeys;
	TArray<uint64> ShadowKeyScratch;
	bool bShadowDirty = false;
	FPixelRect ShadowDirty;

	FIntPoint TargetSize = FIntPoint(0, 0);
	FRenderTarget Scene;
	FRenderTarget Mask;
	FRenderTarget BloomHalf;
	FRenderTarget BloomQuarter[2];
	FRenderTarget BloomEighth[2];

	std::unordered_map<const UObject*, std::unique_ptr<FStaticMeshEntry>> StaticMeshes;
	std::unordered_map<const UObject*, std::unique_ptr<FComponentEntry>> Components;

	// Per-frame scratch, kept for its capacity.
	TArray<UPrimitiveComponent*> ComponentScratch;
	TArray<FPrimitiveDraw> Primitives;
	TArray<FSectionDraw> Opaque;
	TArray<FSectionDraw> Translucent;
	FSceneMeshData MeshScratch;
	TArray<float> InstanceScratch;
	bool bInstanceAttributesDirty = true;
	bool bColorAttributeDirty = true;

	// View of the current frame.
	FSceneView View;
	FGLMatrix ShadowMatrix;
	float ShadowTexel = 0.f;
	float ShadowNormalOffset = 0.f;
	bool bShadowEnabled = false;

	bool Initialize();
	void Release();
	bool EnsureTargets(FIntPoint Size);
	bool EnsureShadowMap(int32 Size);
	void ReleaseShadowMap();

	void CollectStale();
	FStaticMeshEntry* GetStaticMesh(UStaticMesh* Mesh);
	FComponentEntry& GetComponentEntry(UPrimitiveComponent* Component);
	void Upload(FGpuMesh& Gpu, const FSceneMeshData& Data)
	{
		Gpu.Upload(Data);
		++Stats.MeshUploads;
	}
	bool GatherPrimitive(UPrimitiveComponent* Component);
	void PrepareInstances(FComponentEntry& Entry, UInstancedStaticMeshComponent& Instanced, FStaticMeshEntry& Mesh);

	bool Draw(UWorld* World, const FMinimalViewInfo& Camera, FIntPoint ViewportSize, GLuint Framebuffer);
	void RenderShadowMap();
	void SetViewUniforms(FMeshProgram& Program, const FGLMatrix& ViewProjection);
	void SetMaterialUniforms(const FMeshProgram& Program, const FSceneMaterialParams& Material) const;
	void DrawSection(const FMeshProgram& Program, const FPrimitiveDraw& Primitive, int32 FirstIndex, int32 NumIndices);
	void DrawPost(const FPostProgram& Program, GLuint Target, FIntPoint Size);
	// The GL window rectangle (origin bottom-left) holding every custom-depth primitive, grown by
	// a border in pixels; false when none shows.
	bool GetCustomDepthRect(float BorderPixels, FPixelRect& OutRect) const;
};

bool FSceneRendererState::Initialize()
{
	static const char* const ModelDefines[NumShadingModels] = {
		"#define SHADING_LIT 1\n",
		"#define SHADING_UNLIT 1\n",
		"#define SHADING_GHOST 1\n",
		"#define SHADING_EXITSHAFT 1\n",
		"#define SHADING_GLOW 1\n",
		"#define SHADING_LIGHT 1\n",
		// An outline material on a mesh draws as its flat colour.
		"#define SHADING_UNLIT 1\n",
	};
	static_assert(static_cast<int32>(EMaterialShadingModel::Outline) == NumShadingModels - 1, "one program per shading model");
	for (int32 Model = 0; Model < NumShadingModels; ++Model)
	{
		if (!ModelPrograms[Model].Create(SceneShaders::MeshFragment, ModelDefines[Model], Error))
		{
			return false;
		}
	}
	if (!ShadowProgram.Create(SceneShaders::ShadowFragment, nullptr, Error) || !MaskProgram.Create(SceneShaders::MaskFragment, nullptr, Error)
		|| !BrightPass.Create(SceneShaders::BrightPassFragment, Error) || !Downsample.Create(SceneShaders::DownsampleFragment, Error)
		|| !Blur.Create(SceneShaders::BlurFragment, Error) || !Composite.Create(SceneShaders::CompositeFragment, Error)
		|| !CompositeOutline.Create(SceneShaders::CompositeFragment, Error, "#define COMPOSITE_OUTLINE 1\n"))
	{
		return false;
	}
	glGenVertexArrays(1, &EmptyVertexArray);
	for (const FPostProgram* Program : {&Composite, &CompositeOutline})
	{
		glUseProgram(Program->Id);
		glUniform1i(Program->Location("uScene"), 0);
		glUniform1i(Program->Location("uBloomSmall"), 1);
		glUniform1i(Program->Location("uBloomLarge"), 2);
		glUniform1i(Program->Location("uMask"), 3);
	}
	for (FMeshProgram& Program : ModelPrograms)
	{
		glUseProgram(Program.Id);
		glUniform1i(Program.ShadowMap, 0);
	}
	glUseProgram(0);
	if (glGetError() != GL_NO_ERROR)
	{
		Error = TEXT("GL reported an error while the scene renderer started");
		return false;
	}
	return true;
}

void FSceneRendererState::Release()
{
	StaticMeshes.clear();
	Components.clear();
	for (FMeshProgram& Program : ModelPrograms)
	{
		Program.Release();
	}
	ShadowProgram.Release();
	MaskProgram.Release();
	BrightPass.Release();
	Downsample.Release();
	Blur.Release();
	Composite.Release();
	CompositeOutline.Release();
	if (EmptyVertexArray)
	{
		glDeleteVertexArrays(1, &EmptyVertexArray);
		EmptyVertexArray = 0;
	}
	ReleaseShadowMap();
	Scene.Release();
	Mask.Release();
	BloomHalf.Release();
	for (int32 Index = 0; Index < 2; ++Index)
	{
		BloomQuarter[Index].Release();
		BloomEighth[Index].Release();
	}
	TargetSize = FIntPoint(0, 0);
}

bool FSceneRendererState::EnsureTargets(FIntPoint Size)
{
	if (Size == TargetSize && Scene.Framebuffer)
	{
		return true;
	}
	const FIntPoint Half((Size.X + 1) / 2, (Size.Y + 1) / 2);
	const FIntPoint Quarter((Size.X + 3) / 4, (Size.Y + 3) / 4);
	const FIntPoint Eighth((Size.X + 7) / 8, (Size.Y + 7) / 8);
	bool bOk = Scene.Create(Size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true);
	bOk = Mask.Create(Size, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false) && bOk;
	bOk = BloomHalf.Create(Half, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false) && bOk;
	for (int32 Index = 0; Index < 2; ++Index)
	{
		bOk = BloomQuarter[Index].Create(Quarter, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false) && bOk;
		bOk = BloomEighth[Index].Create(Eighth, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false) && bOk;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	TargetSize = bOk ? Size : FIntPoint(0, 0);
	if (!bOk)
	{
		Error = TEXT("the scene's render targets are incomplete");
	}
	return bOk;
}

bool FSceneRendererState::EnsureShadowMap(int32 Size)
{
	Size = std::clamp(Size, 64, 4096);
	if (ShadowFramebuffer && ShadowSize == Size)
	{
		return true;
	}
	ReleaseShadowMap();
	const auto CreateDepthTarget = [Size](GLuint& OutTexture, GLuint& OutFramebuffer)
	{
		glGenTextures(1, &OutTexture);
		glBindTexture(GL_TEXTURE_2D, OutTexture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Size, Size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
		glGenFramebuffers(1, &OutFramebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, OutFramebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, OutTexture, 0);
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
		return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	};
	bool bOk = CreateDepthTarget(ShadowTexture, ShadowFramebuffer);
	bOk = CreateDepthTarget(ShadowCacheTexture, ShadowCacheFramebuffer) && bOk;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (!bOk)
	{
		ReleaseShadowMap();
		return false;
	}
	ShadowSize = Size;
	return true;
}

void FSceneRendererState::ReleaseShadowMap()
{
	for (GLuint* Framebuffer : {&ShadowFramebuffer, &ShadowCacheFramebuffer})
	{
		if (*Framebuffer)
		{
			glDeleteFramebuffers(1, Framebuffer);
			*Framebuffer = 0;
		}
	}
	for (GLuint* Texture : {&ShadowTexture, &ShadowCacheTexture})
	{
		if (*Texture)
		{
			glDeleteTextures(1, Texture);
			*Texture = 0;
		}
	}
	ShadowSize = 0;
	bShadowCacheValid = false;
	bShadowDirty = false;
}

// --- Mesh data -----------------------------------------------------------------------------------

void FSceneRendererState::CollectStale()
{
	for (auto It = StaticMeshes.begin(); It != StaticMeshes.end();)
	{
		It = It->second->Mesh.Get() ? std::next(It) : StaticMeshes.erase(It);
	}
	for (auto It = Components.begin(); It != Components.end();)
	{
		It = It->second->Component.Get() ? std::next(It) : Components.erase(It);
	}
}

FStaticMeshEntry* FSceneRendererState::GetStaticMesh(UStaticMesh* Mesh)
{
	if (!Mesh)
	{
		return nullptr;
	}
	std::unique_ptr<FStaticMeshEntry>& Slot = StaticMeshes[Mesh];
	// A new object at the address of a collected one is a new mesh.
	if (Slot && Slot->Mesh.Get() != Mesh)
	{
		Slot.reset();
	}
	if (!Slot)
	{
		Slot = std::make_unique<FStaticMeshEntry>();
		Slot->Mesh = Mesh;
		Slot->GeometrySerial = Mesh->GetGeometrySerial() + 1;
	}
	if (Slot->GeometrySerial != Mesh->GetGeometrySerial())
	{
		SceneMeshData::FromGeometry(Mesh->GetGeometry(), MeshScratch);
		Upload(Slot->Gpu, MeshScratch);
		Slot->GeometrySerial = Mesh->GetGeometrySerial();
	}
	return Slot.get();
}

FComponentEntry& FSceneRendererState::GetComponentEntry(UPrimitiveComponent* Component)
{
	std::unique_ptr<FComponentEntry>& Slot = Components[Component];
	if (Slot && Slot->Component.Get() != Component)
	{
		Slot.reset();
	}
	if (!Slot)
	{
		Slot = std::make_unique<FComponentEntry>();
		Slot->Component = Component;
	}
	return *Slot;
}

void FSceneRendererState::PrepareInstances(FComponentEntry& Entry, UInstancedStaticMeshComponent& Instanced, FStaticMeshEntry& Mesh)
{
	if (!Entry.InstanceArray)
	{
		glGenVertexArrays(1, &Entry.InstanceArray);
		glGenBuffers(1, &Entry.InstanceBuffer);
	}
	const bool bMeshChanged = Entry.Source != Mesh.Mesh.Get() || Entry.InstanceArrayMeshBuffer != Mesh.Gpu.VertexBuffer
		|| Entry.bInstanceArrayColors != Mesh.Gpu.bHasColors || Entry.SourceSerial != Mesh.GeometrySerial;
	if (bMeshChanged)
	{
		glBindVertexArray(Entry.InstanceArray);
		Mesh.Gpu.BindVertexAttributes(Mesh.Gpu.bHasColors);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Mesh.Gpu.IndexBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, Entry.InstanceBuffer);
		const GLsizei Stride = InstanceFloats * sizeof(float);
		for (GLuint Column = 0; Column < 4; ++Column)
		{
			glEnableVertexAttribArray(AttribInstance + Column);
			glVertexAttribPointer(AttribInstance + Column, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(static_cast<std::size_t>(Column * 4 * sizeof(float))));
			glVertexAttribDivisor(AttribInstance + Column, 1);
		}
		for (GLuint Column = 0; Column < 3; ++Column)
		{
			glEnableVertexAttribArray(AttribInstanceNormal + Column);
			glVertexAttribPointer(AttribInstanceNormal + Column, 3, GL_FLOAT, GL_FALSE, Stride,
				reinterpret_cast<const void*>(static_cast<std::size_t>((16 + Column * 3) * sizeof(float))));
			glVertexAttribDivisor(AttribInstanceNormal + Column, 1);
		}
		glBindVertexArray(0);
		Entry.Source = Mesh.Mesh.Get();
		Entry.SourceSerial = Mesh.GeometrySerial;
		Entry.InstanceArrayMeshBuffer = Mesh.Gpu.VertexBuffer;
		Entry.bInstanceArrayColors = Mesh.Gpu.bHasColors;
	}
	const bool bBoundsStale = !(Entry.InstanceBoundsForMesh.Min == Mesh.Gpu.Bounds.Min && Entry.InstanceBoundsForMesh.Max == Mesh.Gpu.Bounds.Max);
	if (Entry.InstanceSerial == Instanced.GetInstanceRenderSerial() && !bMeshChanged && !bBoundsStale)
	{
		return;
	}
	const TArray<FTransform>& Transforms = Instanced.GetInstanceTransforms();
	InstanceScratch.SetNum(Transforms.Num() * InstanceFloats);
	Entry.InstanceBounds = FBox(ForceInit);
	for (int32 Index = 0; Index < Transforms.Num(); ++Index)
	{
		const FMatrix Matrix = Transforms[Index].ToMatrixWithScale();
		const FGLMatrix Model = FGLMatrix::FromMatrix(Matrix);
		const FGLNormalMatrix Normal = FGLNormalMatrix::FromMatrix(Matrix);
		float* Out = InstanceScratch.GetData() + Index * InstanceFloats;
		std::copy(Model.M, Model.M + 16, Out);
		std::copy(Normal.M, Normal.M + 9, Out + 16);
		if (Mesh.Gpu.Bounds.IsValid)
		{
			Entry.InstanceBounds += Mesh.Gpu.Bounds.TransformBy(Matrix);
		}
	}
	glBindBuffer(GL_ARRAY_BUFFER, Entry.InstanceBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceScratch.Num() * sizeof(float)), InstanceScratch.GetData(), GL_DYNAMIC_DRAW);
	Entry.InstanceCount = Transforms.Num();
	Entry.InstanceSerial = Instanced.GetInstanceRenderSerial();
	Entry.InstanceStamp = ++GUploadStamp;
	Entry.InstanceBoundsForMesh = Mesh.Gpu.Bounds;
	++Stats.MeshUploads;
}

bool FSceneRendererState::GatherPrimitive(UPrimitiveComponent* Component)
{
	FPrimitiveDraw Draw;
	Draw.Component = Component;
	FBox LocalBounds(ForceInit);

	if (UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Component))
	{
		FStaticMeshEntry* Mesh = GetStaticMesh(Instanced->GetStaticMesh());
		if (!Mesh || !Mesh->Gpu.IsDrawable() || Instanced->GetInstanceCount() == 0)
		{
			return false;
		}
		FComponentEntry& Entry = GetComponentEntry(Component);
		PrepareInstances(Entry, *Instanced, *Mesh);
		if (Entry.InstanceCount == 0)
		{
			return false;
		}
		Draw.VertexArray = Entry.InstanceArray;
		Draw.Sections = &Mesh->Gpu.Sections;
		Draw.InstanceCount = Entry.InstanceCount;
		Draw.ShapeKey = CombineKey(Mesh->Gpu.Stamp, Entry.InstanceStamp);
		Draw.bHasColors = Mesh->Gpu.bHasColors;
		LocalBounds = Entry.InstanceBounds;
	}
	else if (USplineMeshComponent* Spline = Cast<USplineMeshComponent>(Component))
	{
		UStaticMesh* StaticMesh = Spline->GetStaticMesh();
		if (!StaticMesh)
		{
			return false;
		}
		FComponentEntry& Entry = GetComponentEntry(Component);
		if (Entry.Source != StaticMesh || Entry.SourceSerial != StaticMesh->GetGeometrySerial()
			|| !SameSplineShape(*Spline, Entry.Spline, Entry.SplineAxis, Entry.SplineUp, Entry.bSplineSmooth))
		{
			SceneMeshData::BendAlongSpline(StaticMesh->GetGeometry(), *Spline, MeshScratch);
			Upload(Entry.Gpu, MeshScratch);
			Entry.Source = StaticMesh;
			Entry.SourceSerial = StaticMesh->GetGeometrySerial();
			Entry.Spline = Spline->GetSplineParams();
			Entry.SplineAxis = Spline->GetForwardAxis();
			Entry.SplineUp = Spline->GetSplineUpDir();
			Entry.bSplineSmooth = Spline->bSmoothInterpRollScale;
		}
		if (!Entry.Gpu.IsDrawable())
		{
			return false;
		}
		Draw.VertexArray = Entry.Gpu.VertexArray;
		Draw.Sections = &Entry.Gpu.Sections;
		Draw.bHasColors = Entry.Gpu.bHasColors;
		Draw.ShapeKey = Entry.Gpu.Stamp;
		LocalBounds = Entry.Gpu.Bounds;
	}
	else if (UStaticMeshComponent* Static = Cast<UStaticMeshComponent>(Component))
	{
		FStaticMeshEntry* Mesh = GetStaticMesh(Static->GetStaticMesh());
		if (!Mesh || !Mesh->Gpu.IsDrawable())
		{
			return false;
		}
		Draw.VertexArray = Mesh->Gpu.VertexArray;
		Draw.Sections = &Mesh->Gpu.Sections;
		Draw.bHasColors = Mesh->Gpu.bHasColors;
		Draw.ShapeKey = Mesh->Gpu.Stamp;
		LocalBounds = Mesh->Gpu.Bounds;
	}
	else if (USkinnedMeshComponent* Skinned = Cast<USkinnedMeshComponent>(Component))
	{
		USkeletalMesh* Mesh = Skinned->GetSkinnedAsset();
		if (!Mesh)
		{
			return false;
		}
		FComponentEntry& Entry = GetComponentEntry(Component);
		// The pose serial and the mesh's geometry serial together tell when to skin again.
		const uint64 Serial = (static_cast<uint64>(Mesh->GetGeometrySerial()) << 32) | Skinned->GetPoseSerial();
		if (Entry.Source != Mesh || Entry.SourceSerial != Serial)
		{
			SceneMeshData::SkinToPose(*Mesh, Skinned->GetComponentSpaceTransforms(), MeshScratch);
			Upload(Entry.Gpu, MeshScratch);
			Entry.Source = Mesh;
			Entry.SourceSerial = Serial;
		}
		if (!Entry.Gpu.IsDrawable())
		{
			return false;
		}
		Draw.VertexArray = Entry.Gpu.VertexArray;
		Draw.Sections = &Entry.Gpu.Sections;
		Draw.bHasColors = Entry.Gpu.bHasColors;
		Draw.ShapeKey = Entry.Gpu.Stamp;
		LocalBounds = Entry.Gpu.Bounds;
	}
	else if (UDynamicMeshComponent* Dynamic = Cast<UDynamicMeshComponent>(Component))
	{
		UDynamicMesh* Mesh = Dynamic->GetDynamicMesh();
		if (!Mesh)
		{
			return false;
		}
		FComponentEntry& Entry = GetComponentEntry(Component);
		if (Entry.Source != Mesh || Entry.SourceSerial != Mesh->GetChangeSerial())
		{
			SceneMeshData::FromDynamicMesh(Mesh->GetMeshRef(), MeshScratch);
			Upload(Entry.Gpu, MeshScratch);
			Entry.Source = Mesh;
			Entry.SourceSerial = Mesh->GetChangeSerial();
		}
		if (!Entry.Gpu.IsDrawable())
		{
			return false;
		}
		Draw.VertexArray = Entry.Gpu.VertexArray;
		Draw.Sections = &Entry.Gpu.Sections;
		Draw.bHasColors = false;
		Draw.ShapeKey = Entry.Gpu.Stamp;
		LocalBounds = Entry.Gpu.Bounds;
	}
	else
	{
		return false;
	}

	const FMatrix ModelMatrix = Component->GetComponentTransform().ToMatrixWithScale();
	Draw.Model = FGLMatrix::FromMatrix(ModelMatrix);
	Draw.ModelNormal = FGLNormalMatrix::FromMatrix(ModelMatrix);
	Draw.bMirrored = MatrixDeterminant3(ModelMatrix) < 0.0;
	Draw.WorldBounds = LocalBounds.IsValid ? LocalBounds.TransformBy(ModelMatrix) : FBox(ForceInit);
	Draw.bCastShadow = Component->CastShadow;
	Draw.bCustomDepth = Component->bRenderCustomDepth;
	Draw.bMainPass = Component->bRenderInMainPass;
	Draw.ShapeKey = CombineKey(CombineKey(Draw.ShapeKey, Draw.VertexArray), static_cast<uint64>(Draw.InstanceCount));
	for (const float Value : Draw.Model.M)
	{
		uint32 Bits = 0;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		Draw.ShapeKey = CombineKey(Draw.ShapeKey, Bits);
	}

	const int32 PrimitiveIndex = Primitives.Add(Draw);
	const double Depth = Draw.WorldBounds.IsValid ? View.GetViewDepth(Draw.WorldBounds.GetCenter()) : 0.0;
	for (const FSceneMeshSection& Section : *Draw.Sections)
	{
		FSectionDraw SectionDraw;
		SectionDraw.Primitive = PrimitiveIndex;
		SectionDraw.FirstIndex = Section.FirstIndex;
		SectionDraw.NumIndices = Section.NumIndices;
		SectionDraw.Material = FSceneMaterialParams::FromMaterial(Component->GetMaterial(Section.MaterialIndex));
		SectionDraw.SortDepth = Depth;
		SectionDraw.ShapeKey = CombineKey(CombineKey(Draw.ShapeKey, static_cast<uint64>(Section.FirstIndex)), static_cast<uint64>(Section.NumIndices));
		(SectionDraw.Material.IsTranslucent() ? Translucent : Opaque).Add(SectionDraw);
	}
	return true;
}

// --- Drawing -------------------------------------------------------------------------------------

void FSceneRendererState::SetViewUniforms(FMeshProgram& Program, const FGLMatrix& ViewProjection)
{
	glUseProgram(Program.Id);
	if (Program.FrameStamp == FrameNumber)
	{
		return;
	}
	Program.FrameStamp = FrameNumber;
	glUniformMatrix4fv(Program.ViewProjection, 1, GL_FALSE, ViewProjection.GetData());
	glUniformMatrix4fv(Program.ShadowMatrix, 1, GL_FALSE, ShadowMatrix.GetData());
	glUniform1f(Program.ShadowNormalOffset, ShadowNormalOffset);
	glUniform3f(Program.CameraPosition, static_cast<float>(View.Origin.X), static_cast<float>(View.Origin.Y), static_cast<float>(View.Origin.Z));
	const FVector Sun = Lighting.SunDirection.GetSafeNormal();
	glUniform3f(Program.SunDirection, static_cast<float>(Sun.X), static_cast<float>(Sun.Y), static_cast<float>(Sun.Z));
	glUniform3f(Program.SunColor, Lighting.SunColor.R, Lighting.SunColor.G, Lighting.SunColor.B);
	glUniform3f(Program.SkyColor, Lighting.SkyColor.R, Lighting.SkyColor.G, Lighting.SkyColor.B);
	glUniform3f(Program.GroundColor, Lighting.GroundColor.R, Lighting.GroundColor.G, Lighting.GroundColor.B);
	glUniform1f(Program.ShadowTexel, ShadowTexel);
	glUniform1i(Program.ShadowEnabled, bShadowEnabled ? 1 : 0);
}

void FSceneRendererState::SetMaterialUniforms(const FMeshProgram& Program, const FSceneMaterialParams& Material) const
{
	glUniform4f(Program.Color, Material.Color.R, Material.Color.G, Material.Color.B, Material.Color.A);
	glUniform1f(Program.Emissive, Material.Emissive);
	glUniform1f(Program.SoftSpec, Material.SoftSpec);
	glUniform1f(Program.RimSheen, Material.RimSheen);
	glUniform1f(Program.Opacity, Material.Opacity);
	glUniform1f(Program.FresnelStrength, Material.FresnelStrength);
	glUniform1f(Program.Intensity, Material.Intensity);
}

void FSceneRendererState::DrawSection(const FMeshProgram& Program, const FPrimitiveDraw& Primitive, int32 FirstIndex, int32 NumIndices)
{
	glBindVertexArray(Primitive.VertexArray);
	glUniformMatrix4fv(Program.Model, 1, GL_FALSE, Primitive.Model.GetData());
	glUniformMatrix3fv(Program.ModelNormal, 1, GL_FALSE, Primitive.ModelNormal.M);
	// The view mirrors engine space, so an engine front face (normal (B - A) ^ (C - A)) reaches
	// the window clockwise; a mirroring model transform turns it back.
	glFrontFace(Primitive.bMirrored ? GL_CCW : GL_CW);
	const void* Offset = reinterpret_cast<const void*>(static_cast<std::size_t>(FirstIndex) * sizeof(uint32));
	if (!Primitive.bHasColors && bColorAttributeDirty)
	{
		glVertexAttrib4f(AttribColor, 1.f, 1.f, 1.f, 1.f);
		bColorAttributeDirty = false;
	}
	if (Primitive.InstanceCount > 0)
	{
		glDrawElementsInstanced(GL_TRIANGLES, NumIndices, GL_UNSIGNED_INT, Offset, Primitive.InstanceCount);
		// The current values of attributes read from arrays are undefined after the draw.
		bInstanceAttributesDirty = true;
		bColorAttributeDirty = bColorAttributeDirty || Primitive.bHasColors;
		return;
	}
	if (bInstanceAttributesDirty)
	{
		glVertexAttrib4f(AttribInstance + 0, 1.f, 0.f, 0.f, 0.f);
		glVertexAttrib4f(AttribInstance + 1, 0.f, 1.f, 0.f, 0.f);
		glVertexAttrib4f(AttribInstance + 2, 0.f, 0.f, 1.f, 0.f);
		glVertexAttrib4f(AttribInstance + 3, 0.f, 0.f, 0.f, 1.f);
		glVertexAttrib3f(AttribInstanceNormal + 0, 1.f, 0.f, 0.f);
		glVertexAttrib3f(AttribInstanceNormal + 1, 0.f, 1.f, 0.f);
		glVertexAttrib3f(AttribInstanceNormal + 2, 0.f, 0.f, 1.f);
		bInstanceAttributesDirty = false;
	}
	glDrawElements(GL_TRIANGLES, NumIndices, GL_UNSIGNED_INT, Offset);
	if (Primitive.bHasColors)
	{
		bColorAttributeDirty = true;
	}
}

void FSceneRendererState::RenderShadowMap()
{
	bShadowEnabled = false;
	FBox Casters(ForceInit);
	ShadowKeyScratch.Reset();
	for (const FSectionDraw& Section : Opaque)
	{
		const FPrimitiveDraw& Primitive = Primitives[Section.Primitive];
		if (Primitive.bCastShadow)
		{
			ShadowKeyScratch.Add(Section.ShapeKey);
			if (Primitive.WorldBounds.IsValid)
			{
				Casters += Primitive.WorldBounds;
			}
		}
	}
	std::sort(ShadowKeyScratch.begin(), ShadowKeyScratch.end());
	const TArray<uint64> CurrentKeys = ShadowKeyScratch;
	const TArray<uint64> PreviousKeys = std::move(ShadowPreviousKeys);
	ShadowPreviousKeys = CurrentKeys;
	if (!Casters.IsValid || !EnsureShadowMap(Lighting.ShadowMapSize))
	{
		bShadowCacheValid = false;
		return;
	}
	// An orthographic view along the sunlight, fitted around the casters with a little room, so
	// a swaying or bobbing figure does not move the map (and spoil its cache) every frame. The
	// fit is kept while the casters stay inside it and fill most of it.
	const FVector Forward = -Lighting.SunDirection.GetSafeNormal();
	const FVector CasterSize = Casters.GetSize();
	const FVector Room(CasterSize.X * 0.01 + 1.0, CasterSize.Y * 0.01 + 1.0, CasterSize.GetMax() * 0.02 + 1.0);
	const FBox Loosest = Casters.ExpandBy(Room * 2.0);
	const bool bFitHolds = ShadowFit.IsValid && ShadowFit.IsInsideOrOn(Casters.Min) && ShadowFit.IsInsideOrOn(Casters.Max)
		&& Loosest.IsInsideOrOn(ShadowFit.Min) && Loosest.IsInsideOrOn(ShadowFit.Max);
	if (!(ShadowFitSun == Forward) || !bFitHolds)
	{
		ShadowFit = Casters.ExpandBy(Room);
		ShadowFitSun = Forward;
		bShadowCacheValid = false;
	}
	FVector Right = FVector::UpVector ^ Forward;
	if (Right.SizeSquared() < 1e-8)
	{
		Right = FVector::ForwardVector ^ Forward;
	}
	Right = Right.GetSafeNormal();
	const FVector Up = (Forward ^ Right).GetSafeNormal();
	const FVector Center = ShadowFit.GetCenter();
	double HalfX = 1.0;
	double HalfY = 1.0;
	double MinZ = 0.0;
	double MaxZ = 0.0;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector P((Corner & 1) ? ShadowFit.Max.X : ShadowFit.Min.X, (Corner & 2) ? ShadowFit.Max.Y : ShadowFit.Min.Y,
			(Corner & 4) ? ShadowFit.Max.Z : ShadowFit.Min.Z);
		const FVector D = P - Center;
		HalfX = std::max(HalfX, std::fabs(D | Right));
		HalfY = std::max(HalfY, std::fabs(D | Up));
		MinZ = std::min(MinZ, D | Forward);
		MaxZ = std::max(MaxZ, D | Forward);
	}
	// A border of a few texels keeps the PCF taps of edge casters inside the map.
	const double Border = 1.0 + 8.0 / ShadowSize;
	HalfX *= Border;
	HalfY *= Border;
	const double Margin = std::max(HalfX, HalfY) * 0.05 + 1.0;
	const FGLMatrix LightView = FGLMatrix::MakeView(Center, Forward, Right, Up);
	const FGLMatrix LightProjection = FGLMatrix::MakeOrthographic(HalfX, HalfY, MinZ - Margin, MaxZ + Margin);
	const FGLMatrix LightViewProjection = LightProjection * LightView;
	FGLMatrix Bias;
	Bias.At(0, 0) = Bias.At(1, 1) = Bias.At(2, 2) = 0.5f;
	Bias.At(0, 3) = Bias.At(1, 3) = Bias.At(2, 3) = 0.5f;
	ShadowMatrix = Bias * LightViewProjection;
	ShadowTexel = 1.f / static_cast<float>(ShadowSize);
	ShadowNormalOffset = static_cast<float>(2.0 * std::max(HalfX, HalfY) / ShadowSize * 1.5);

	// The cache serves while every caster in it is still there unchanged and no caster has
	// come to rest since it was made; casters outside it are the moving ones.
	const auto Contains = [](const TArray<uint64>& Sorted, uint64 Key) { return std::binary_search(Sorted.begin(), Sorted.end(), Key); };
	bool bRebuild = !bShadowCacheValid || !std::includes(CurrentKeys.begin(), CurrentKeys.end(), ShadowCachedKeys.begin(), ShadowCachedKeys.end());
	for (int32 Index = 0; Index < CurrentKeys.Num() && !bRebuild; ++Index)
	{
		bRebuild = Contains(PreviousKeys, CurrentKeys[Index]) && !Contains(ShadowCachedKeys, CurrentKeys[Index]);
	}

	glDepthMask(GL_TRUE);
	glClearDepth(1.0);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glEnable(GL_POLYGON_OFFSET_FILL);
	glPolygonOffset(1.5f, 2.f);
	// The shadow program's view uniforms are its own: the light's matrix, no shadow lookup.
	glUseProgram(ShadowProgram.Id);
	glUniformMatrix4fv(ShadowProgram.ViewProjection, 1, GL_FALSE, LightViewProjection.GetData());
	glUniformMatrix4fv(ShadowProgram.ShadowMatrix, 1, GL_FALSE, FGLMatrix().GetData());
	glUniform1f(ShadowProgram.ShadowNormalOffset, 0.f);
	const auto DrawCasters = [this](bool bStill)
	{
		for (const FSectionDraw& Section : Opaque)
		{
			const FPrimitiveDraw& Primitive = Primitives[Section.Primitive];
			if (Primitive.bCastShadow && std::binary_search(ShadowCachedKeys.begin(), ShadowCachedKeys.end(), Section.ShapeKey) == bStill)
			{
				DrawSection(ShadowProgram, Primitive, Section.FirstIndex, Section.NumIndices);
				++Stats.ShadowDraws;
			}
		}
	};
	const auto CopyCache = [this](const FPixelRect& Rect)
	{
		glBindFramebuffer(GL_READ_FRAMEBUFFER, ShadowCacheFramebuffer);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ShadowFramebuffer);
		glBlitFramebuffer(Rect.Min.X, Rect.Min.Y, Rect.Max.X, Rect.Max.Y, Rect.Min.X, Rect.Min.Y, Rect.Max.X, Rect.Max.Y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
		glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
	};
	glViewport(0, 0, ShadowSize, ShadowSize);
	if (bRebuild)
	{
		// Casters unchanged since the last frame are still; they go into the cache.
		ShadowCachedKeys.Reset();
		for (const uint64 Key : CurrentKeys)
		{
			if (Contains(PreviousKeys, Key))
			{
				ShadowCachedKeys.Add(Key);
			}
		}
		glBindFramebuffer(GL_FRAMEBUFFER, ShadowCacheFramebuffer);
		glClear(GL_DEPTH_BUFFER_BIT);
		DrawCasters(true);
		CopyCache(FPixelRect{FIntPoint(0, 0), FIntPoint(ShadowSize, ShadowSize)});
		bShadowCacheValid = true;
	}
	else
	{
		glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
		if (bShadowDirty)
		{
			CopyCache(ShadowDirty);
		}
	}
	// Moving casters, and the texels they cover, to be restored from the cache next frame.
	bShadowDirty = false;
	FBox Moving(ForceInit);
	for (const FSectionDraw& Section : Opaque)
	{
		const FPrimitiveDraw& Primitive = Primitives[Section.Primitive];
		if (Primitive.bCastShadow && !Contains(ShadowCachedKeys, Section.ShapeKey))
		{
			bShadowDirty = true;
			if (!Primitive.WorldBounds.IsValid)
			{
				Moving = ShadowFit;
				break;
			}
			Moving += Primitive.WorldBounds;
		}
	}
	if (bShadowDirty)
	{
		double MinX = 1.0;
		double MinY = 1.0;
		double MaxX = -1.0;
		double MaxY = -1.0;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector P((Corner & 1) ? Moving.Max.X : Moving.Min.X, (Corner & 2) ? Moving.Max.Y : Moving.Min.Y, (Corner & 4) ? Moving.Max.Z : Moving.Min.Z);
			const FVector4 Clip = LightViewProjection.TransformPoint(P);
			MinX = std::min(MinX, Clip.X);
			MaxX = std::max(MaxX, Clip.X);
			MinY = std::min(MinY, Clip.Y);
			MaxY = std::max(MaxY, Clip.Y);
		}
		const auto ToTexel = [this](double Ndc) { return (std::clamp(Ndc, -1.0, 1.0) * 0.5 + 0.5) * ShadowSize; };
		ShadowDirty.Min.X = std::max(static_cast<int32>(std::floor(ToTexel(MinX))) - 2, 0);
		ShadowDirty.Min.Y = std::max(static_cast<int32>(std::floor(ToTexel(MinY))) - 2, 0);
		ShadowDirty.Max.X = std::min(static_cast<int32>(std::ceil(ToTexel(MaxX))) + 2, ShadowSize);
		ShadowDirty.Max.Y = std::min(static_cast<int32>(std::ceil(ToTexel(MaxY))) + 2, ShadowSize);
		DrawCasters(false);
	}
	glDisable(GL_POLYGON_OFFSET_FILL);
	bShadowEnabled = true;
}

bool FSceneRendererState::GetCustomDepthRect(float BorderPixels, FPixelRect& OutRect) const
{
	double MinX = 1.0;
	double MinY = 1.0;
	double MaxX = -1.0;
	double MaxY = -1.0;
	for (const FPrimitiveDraw& Primitive : Primitives)
	{
		if (!Primitive.bCustomDepth)
		{
			continue;
		}
		if (!Primitive.WorldBounds.IsValid)
		{
			MinX = MinY = -1.0;
			MaxX = MaxY = 1.0;
			break;
		}
		const FBox& Box = Primitive.WorldBounds;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector P((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
			const FVector4 Clip = View.ViewProjectionMatrix.TransformPoint(P);
			if (Clip.W <= 1e-6)
			{
				// Reaches behind the camera: the whole view.
				MinX = MinY = -1.0;
				MaxX = MaxY = 1.0;
				Corner = 8;
				break;
			}
			MinX = std::min(MinX, Clip.X / Clip.W);
			MaxX = std::max(MaxX, Clip.X / Clip.W);
			MinY = std::min(MinY, Clip.Y / Clip.W);
			MaxY = std::max(MaxY, Clip.Y / Clip.W);
		}
	}
	if (MinX > MaxX || MinY > MaxY)
	{
		return false;
	}
	const double Border = std::ceil(BorderPixels) + 2.0;
	const auto ToPixel = [](double Ndc, int32 Size) { return (std::clamp(Ndc, -1.0, 1.0) * 0.5 + 0.5) * Size; };
	OutRect.Min.X = std::max(static_cast<int32>(std::floor(ToPixel(MinX, TargetSize.X) - Border)), 0);
	OutRect.Min.Y = std::max(static_cast<int32>(std::floor(ToPixel(MinY, TargetSize.Y) - Border)), 0);
	OutRect.Max.X = std::min(static_cast<int32>(std::ceil(ToPixel(MaxX, TargetSize.X) + Border)), TargetSize.X);
	OutRect.Max.Y = std::min(static_cast<int32>(std::ceil(ToPixel(MaxY, TargetSize.Y) + Border)), TargetSize.Y);
	return OutRect.Min.X < OutRect.Max.X && OutRect.Min.Y < OutRect.Max.Y;
}

void FSceneRendererState::DrawPost(const FPostProgram& Program, GLuint Target, FIntPoint Size)
{
	glBindFramebuffer(GL_FRAMEBUFFER, Target);
	glViewport(0, 0, Size.X, Size.Y);
	glUseProgram(Program.Id);
	glBindVertexArray(EmptyVertexArray);
	glDrawArrays(GL_TRIANGLES, 0, 3);
}

bool FSceneRendererState::Draw(UWorld* World, const FMinimalViewInfo& Camera, FIntPoint ViewportSize, GLuint Framebuffer)
{
	++FrameNumber;
	Stats = FSceneRenderStats();
	CollectStale();
	if (ViewportSize.X <= 0 || ViewportSize.Y <= 0 || !EnsureTargets(ViewportSize))
	{
		return false;
	}
	View = FSceneView::FromCamera(Camera, ViewportSize);
	bInstanceAttributesDirty = true;
	bColorAttributeDirty = true;

	// Gather what is visible, with the material of each section.
	Primitives.Reset();
	Opaque.Reset();
	Translucent.Reset();
	if (World)
	{
		for (AActor* Actor : World->GetActors())
		{
			if (!Actor || Actor->IsHidden())
			{
				continue;
			}
			Actor->GetComponents(ComponentScratch);
			for (UPrimitiveComponent* Component : ComponentScratch)
			{
				if (Component->ShouldRender() && GatherPrimitive(Component))
				{
					++Stats.VisiblePrimitives;
				}
			}
		}
	}
	// Opaque sections grouped by model (fewer program changes), near to far within a model so
	// the depth test rejects hidden pixels before they are shaded; translucent ones back to front.
	Opaque.StableSort([](const FSectionDraw& A, const FSectionDraw& B)
	{
		return A.Material.ShadingModel != B.Material.ShadingModel ? A.Material.ShadingModel < B.Material.ShadingModel : A.SortDepth < B.SortDepth;
	});
	Translucent.StableSort([](const FSectionDraw& A, const FSectionDraw& B) { return A.SortDepth > B.SortDepth; });

	RenderShadowMap();

	// Opaque pass into the HDR target.
	glBindFramebuffer(GL_FRAMEBUFFER, Scene.Framebuffer);
	glViewport(0, 0, TargetSize.X, TargetSize.Y);
	glClearColor(Lighting.BackgroundColor.R, Lighting.BackgroundColor.G, Lighting.BackgroundColor.B, 1.f);
	glDepthMask(GL_TRUE);
	glClearDepth(1.0);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_BACK);
	glDisable(GL_BLEND);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, bShadowEnabled ? ShadowTexture : 0);
	for (const FSectionDraw& Section : Opaque)
	{
		const FPrimitiveDraw& Primitive = Primitives[Section.Primitive];
		if (!Primitive.bMainPass)
		{
			continue;
		}
		FMeshProgram& Program = ModelPrograms[static_cast<int32>(Section.Material.ShadingModel)];
		SetViewUniforms(Program, View.ViewProjectionMatrix);
		SetMaterialUniforms(Program, Section.Material);
		DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
		++Stats.MainPassDraws;
		Stats.InstancedDraws += Primitive.InstanceCount > 0 ? 1 : 0;
	}

	// Translucent and additive surfaces, premultiplied, over the opaque depth.
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	for (const FSectionDraw& Section : Translucent)
	{
		const FPrimitiveDraw& Primitive = Primitives[Section.Primitive];
		if (!Primitive.bMainPass)
		{
			continue;
		}
		const EMaterialShadingModel Model = Section.Material.ShadingModel;
		const bool bTwoSided = Model == EMaterialShadingModel::Glow || Model == EMaterialShadingModel::ExitShaft;
		if (bTwoSided)
		{
			glDisable(GL_CULL_FACE);
		}
		else
		{
			glEnable(GL_CULL_FACE);
		}
		FMeshProgram& Program = ModelPrograms[static_cast<int32>(Model)];
		SetViewUniforms(Program, View.ViewProjectionMatrix);
		SetMaterialUniforms(Program, Section.Material);
		DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
		++Stats.MainPassDraws;
		++Stats.TranslucentDraws;
		Stats.InstancedDraws += Primitive.InstanceCount > 0 ? 1 : 0;
	}
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);

	// Post-process settings of the view; a value without its override keeps the default.
	const FPostProcessSettings& Post = Camera.PostProcessSettings;
	const float Weight = std::clamp(Camera.PostProcessBlendWeight, 0.f, 1.f);
	const float BloomIntensity = std::max(ResolvePost(Post.bOverride_BloomIntensity, Post.BloomIntensity, Lighting.DefaultBloomIntensity, Weight), 0.f);
	const float ExposureBias = ResolvePost(Post.bOverride_AutoExposureBias, Post.AutoExposureBias, 0.f, Weight);
	const float Vignette = std::clamp(ResolvePost(Post.bOverride_VignetteIntensity, Post.VignetteIntensity, Lighting.DefaultVignetteIntensity, Weight), 0.f, 1.f);

	// The first outline blendable draws around the custom-depth silhouettes.
	const FSceneMaterialParams* OutlineSource = nullptr;
	FSceneMaterialParams Outline;
	float OutlineWeight = 0.f;
	if (Weight > 0.f)
	{
		for (const FWeightedBlendable& Blendable : Post.WeightedBlendables.Array)
		{
			const UMaterialInterface* Material = Cast<UMaterialInterface>(Blendable.Object.Get());
			if (Blendable.Weight > 0.f && Material && Material->GetShadingModel() == EMaterialShadingModel::Outline)
			{
				Outline = FSceneMaterialParams::FromMaterial(Material);
				OutlineSource = &Outline;
				OutlineWeight = std::min(Blendable.Weight, 1.f) * Weight;
				break;
			}
		}
	}
	bool bAnyCustomDepth = false;
	for (const FPrimitiveDraw& Primitive : Primitives)
	{
		bAnyCustomDepth = bAnyCustomDepth || Primitive.bCustomDepth;
	}
	const bool bOutline = OutlineSource && bAnyCustomDepth && Outline.Opacity > 0.f && Outline.Width > 0.f;
	if (bOutline)
	{
		// Silhouettes of every custom-depth component, whatever lies in front of them.
		glBindFramebuffer(GL_FRAMEBUFFER, Mask.Framebuffer);
		glViewport(0, 0, TargetSize.X, TargetSize.Y);
		glClearColor(0.f, 0.f, 0.f, 0.f);
		glClear(GL_COLOR_BUFFER_BIT);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		glUseProgram(MaskProgram.Id);
		glUniformMatrix4fv(MaskProgram.ViewProjection, 1, GL_FALSE, View.ViewProjectionMatrix.GetData());
		for (const FPrimitiveDraw& Primitive : Primitives)
		{
			if (!Primitive.bCustomDepth)
			{
				continue;
			}
			for (const FSceneMeshSection& Section : *Primitive.Sections)
			{
				DrawSection(MaskProgram, Primitive, Section.FirstIndex, Section.NumIndices);
				++Stats.CustomDepthDraws;
			}
		}
		Stats.bOutlineDrawn = true;
	}
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glFrontFace(GL_CCW);

	// Bloom: bright parts at half size, blurred at a quarter and an eighth.
	if (BloomIntensity > 0.f)
	{
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, Scene.Color);
		glUseProgram(BrightPass.Id);
		glUniform1i(BrightPass.Location("uSource"), 0);
		glUniform2f(BrightPass.Location("uSourceTexel"), 1.f / Scene.Size.X, 1.f / Scene.Size.Y);
		glUniform1f(BrightPass.Location("uThreshold"), 1.f);
		DrawPost(BrightPass, BloomHalf.Framebuffer, BloomHalf.Size);

		const auto DownsampleInto = [this](const FRenderTarget& Source, const FRenderTarget& Target)
		{
			glBindTexture(GL_TEXTURE_2D, Source.Color);
			glUseProgram(Downsample.Id);
			glUniform1i(Downsample.Location("uSource"), 0);
			glUniform2f(Downsample.Location("uSourceTexel"), 1.f / Source.Size.X, 1.f / Source.Size.Y);
			DrawPost(Downsample, Target.Framebuffer, Target.Size);
		};
		const auto BlurBoth = [this](FRenderTarget (&Pair)[2])
		{
			glUseProgram(Blur.Id);
			glUniform1i(Blur.Location("uSource"), 0);
			glBindTexture(GL_TEXTURE_2D, Pair[0].Color);
			glUniform2f(Blur.Location("uStep"), 1.f / Pair[0].Size.X, 0.f);
			DrawPost(Blur, Pair[1].Framebuffer, Pair[1].Size);
			glBindTexture(GL_TEXTURE_2D, Pair[1].Color);
			glUniform2f(Blur.Location("uStep"), 0.f, 1.f / Pair[0].Size.Y);
			DrawPost(Blur, Pair[0].Framebuffer, Pair[0].Size);
		};
		DownsampleInto(BloomHalf, BloomQuarter[0]);
		BlurBoth(BloomQuarter);
		DownsampleInto(BloomQuarter[0], BloomEighth[0]);
		BlurBoth(BloomEighth);
	}

	// Composite into the output: the plain variant everywhere, then the outline variant over
	// the rectangle the silhouettes and their outline can reach.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, Scene.Color);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, BloomQuarter[0].Color);
	glActiveTexture(GL_TEXTURE2);
	glBindTexture(GL_TEXTURE_2D, BloomEighth[0].Color);
	glActiveTexture(GL_TEXTURE3);
	glBindTexture(GL_TEXTURE_2D, Mask.Color);
	const auto SetCompositeUniforms = [&](const FPostProgram& Program, bool bWithOutline)
	{
		glUseProgram(Program.Id);
		glUniform1f(Program.Location("uBloomIntensity"), BloomIntensity);
		glUniform1f(Program.Location("uExposure"), std::exp2(ExposureBias));
		glUniform1f(Program.Location("uVignette"), Vignette);
		glUniform1f(Program.Location("uAspect"), static_cast<float>(TargetSize.X) / static_cast<float>(TargetSize.Y));
		glUniform1i(Program.Location("uOutlineEnabled"), bWithOutline ? 1 : 0);
	};
	SetCompositeUniforms(Composite, false);
	DrawPost(Composite, Framebuffer, TargetSize);
	FPixelRect OutlineRect;
	if (bOutline && GetCustomDepthRect(std::max(Outline.Width * static_cast<float>(TargetSize.Y) / 1080.f, 1.f), OutlineRect))
	{
		SetCompositeUniforms(CompositeOutline, true);
		const FVector4 Color = ToVector4(Outline.Color);
		const float Alpha = std::clamp(Outline.Opacity * OutlineWeight, 0.f, 1.f);
		glUniform4f(CompositeOutline.Location("uOutlineColor"), static_cast<float>(Color.X), static_cast<float>(Color.Y), static_cast<float>(Color.Z), Alpha);
		// The width is given for a 1080-pixel-high view; never thinner than a pixel.
		const float Pixels = std::max(Outline.Width * static_cast<float>(TargetSize.Y) / 1080.f, 1.f);
		glUniform2f(CompositeOutline.Location("uOutlineStep"), Pixels / TargetSize.X, Pixels / TargetSize.Y);
		glEnable(GL_SCISSOR_TEST);
		glScissor(OutlineRect.Min.X, OutlineRect.Min.Y, OutlineRect.Max.X - OutlineRect.Min.X, OutlineRect.Max.Y - OutlineRect.Min.Y);
		DrawPost(CompositeOutline, Framebuffer, TargetSize);
		glDisable(GL_SCISSOR_TEST);
	}

	// Leave the state the canvas expects.
	for (int32 Unit = 3; Unit >= 0; --Unit)
	{
		glActiveTexture(GL_TEXTURE0 + Unit);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	glBindVertexArray(0);
	glUseProgram(0);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glViewport(0, 0, ViewportSize.X, ViewportSize.Y);
	glDepthMask(GL_TRUE);

	Stats.CachedMeshes = static_cast<int32>(StaticMeshes.size());
	Stats.CachedComponents = static_cast<int32>(Components.size());
	return true;
}

// --- FSceneRenderer ------------------------------------------------------------------------------

FSceneRenderer::FSceneRenderer() : State(std::make_unique<FSceneRendererState>())
{
	State->bReady = State->Initialize();
	if (!State->bReady)
	{
		std::fprintf(stderr, "Vantorel: the scene renderer could not start: %s\n", State->Error.ToUTF8().c_str());
	}
}

FSceneRenderer::~FSceneRenderer()
{
	State->Release();
}

bool FSceneRenderer::IsReady() const
{
	return State->bReady;
}

const FString& FSceneRenderer::GetError() const
{
	return State->Error;
}

bool FSceneRenderer::Render(UGameEngine& Engine, FIntPoint ViewportSize)
{
	return RenderWorldFromPlayer(Engine.GetWorld(), ViewportSize);
}

bool FSceneRenderer::RenderWorldFromPlayer(UWorld* World, FIntPoint ViewportSize)
{
	APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
	if (!Controller || !Controller->PlayerCameraManager)
	{
		return false;
	}
	return RenderWorld(World, Controller->PlayerCameraManager->GetCameraCacheView(), ViewportSize, 0);
}

bool FSceneRenderer::RenderWorld(UWorld* World, const FMinimalViewInfo& View, FIntPoint ViewportSize, uint32 Framebuffer)
{
	return State->bReady && State->Draw(World, View, ViewportSize, Framebuffer);
}

FSceneLightingSettings& FSceneRenderer::GetLightingSettings()
{
	return State->Lighting;
}

const FSceneRenderStats& FSceneRenderer::GetLastFrameStats() const
{
	return State->Stats;
}

void FSceneRenderer::ReleaseMeshData()
{
	State->StaticMeshes.clear();
	State->Components.clear();
}
