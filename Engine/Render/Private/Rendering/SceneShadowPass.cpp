#include "SceneShadowPass.h"

#include "SceneMeshDrawer.h"
#include "SceneShaders.h"

#include "Rendering/SceneRenderer.h"

#include <algorithm>
#include <cmath>

namespace
{
bool Contains(const TArray<uint64>& Sorted, uint64 Key)
{
	return std::binary_search(Sorted.begin(), Sorted.end(), Key);
}

bool CreateDepthTarget(int32 Size, GLuint& OutTexture, GLuint& OutFramebuffer)
{
	glGenTextures(1, &OutTexture);
	glBindTexture(GL_TEXTURE_2D, OutTexture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, Size, Size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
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
}
} // namespace

bool FSceneShadowPass::Initialize(FString& OutError)
{
	return Program.Create(SceneShaders::ShadowFragment, nullptr, OutError);
}

void FSceneShadowPass::Release()
{
	Program.Release();
	ReleaseMaps();
}

bool FSceneShadowPass::EnsureMaps(int32 Size)
{
	Size = std::clamp(Size, 64, 4096);
	if (MapFramebuffer && MapSize == Size)
	{
		return true;
	}
	ReleaseMaps();
	bool bOk = CreateDepthTarget(Size, MapTexture, MapFramebuffer);
	bOk = CreateDepthTarget(Size, CacheTexture, CacheFramebuffer) && bOk;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (!bOk)
	{
		ReleaseMaps();
		return false;
	}
	MapSize = Size;
	return true;
}

void FSceneShadowPass::ReleaseMaps()
{
	for (GLuint* Framebuffer : {&MapFramebuffer, &CacheFramebuffer})
	{
		if (*Framebuffer)
		{
			glDeleteFramebuffers(1, Framebuffer);
			*Framebuffer = 0;
		}
	}
	for (GLuint* Texture : {&MapTexture, &CacheTexture})
	{
		if (*Texture)
		{
			glDeleteTextures(1, Texture);
			*Texture = 0;
		}
	}
	MapSize = 0;
	bCacheValid = false;
	bDirty = false;
	// The fit's border is in texels of the map: a new map fits anew.
	FitBox = FBox(ForceInit);
}

bool FSceneShadowPass::Fit(const FBox& Casters, const FVector& Forward)
{
	// An orthographic view along the sunlight, fitted around the casters with a little room, so
	// a swaying or bobbing figure does not move the map (and spoil its cache) every frame. The
	// fit is kept while the casters stay inside it and fill most of it.
	const FVector CasterSize = Casters.GetSize();
	const FVector Room(CasterSize.X * 0.01 + 1.0, CasterSize.Y * 0.01 + 1.0, CasterSize.GetMax() * 0.02 + 1.0);
	const FBox Loosest = Casters.ExpandBy(Room * 2.0);
	const bool bFitHolds = FitBox.IsValid && FitBox.IsInsideOrOn(Casters.Min) && FitBox.IsInsideOrOn(Casters.Max)
		&& Loosest.IsInsideOrOn(FitBox.Min) && Loosest.IsInsideOrOn(FitBox.Max);
	if (FitSun == Forward && bFitHolds)
	{
		return true;
	}
	FitBox = Casters.ExpandBy(Room);
	FitSun = Forward;
	FVector Right = FVector::UpVector ^ Forward;
	if (Right.SizeSquared() < 1e-8)
	{
		Right = FVector::ForwardVector ^ Forward;
	}
	Right = Right.GetSafeNormal();
	const FVector Up = (Forward ^ Right).GetSafeNormal();
	const FVector Center = FitBox.GetCenter();
	double HalfX = 1.0;
	double HalfY = 1.0;
	double MinZ = 0.0;
	double MaxZ = 0.0;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector D = GetBoxCorner(FitBox, Corner) - Center;
		HalfX = std::max(HalfX, std::fabs(D | Right));
		HalfY = std::max(HalfY, std::fabs(D | Up));
		MinZ = std::min(MinZ, D | Forward);
		MaxZ = std::max(MaxZ, D | Forward);
	}
	// A border of a few texels keeps the PCF taps of edge casters inside the map.
	const double Border = 1.0 + 8.0 / MapSize;
	HalfX *= Border;
	HalfY *= Border;
	FitHalfExtent = std::max(HalfX, HalfY);
	const double Margin = FitHalfExtent * 0.05 + 1.0;
	LightViewProjection = FGLMatrix::MakeOrthographic(HalfX, HalfY, MinZ - Margin, MaxZ + Margin) * FGLMatrix::MakeView(Center, Forward, Right, Up);
	return false;
}

void FSceneShadowPass::DrawCasters(const FSceneFrame& Frame, FSceneMeshDrawer& Drawer, bool bStill, int32& InOutDraws)
{
	for (const FSectionDraw& Section : Frame.Opaque)
	{
		const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
		if (Primitive.bCastShadow && Contains(CachedKeys, Section.ShapeKey) == bStill)
		{
			Drawer.DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
			++InOutDraws;
		}
	}
}

void FSceneShadowPass::CopyFromCache(const FPixelRect& Rect) const
{
	glBindFramebuffer(GL_READ_FRAMEBUFFER, CacheFramebuffer);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, MapFramebuffer);
	glBlitFramebuffer(Rect.Min.X, Rect.Min.Y, Rect.Max.X, Rect.Max.Y, Rect.Min.X, Rect.Min.Y, Rect.Max.X, Rect.Max.Y, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	glBindFramebuffer(GL_FRAMEBUFFER, MapFramebuffer);
}

int32 FSceneShadowPass::Render(FSceneFrame& Frame, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer)
{
	FBox Casters(ForceInit);
	Keys.Reset();
	for (const FSectionDraw& Section : Frame.Opaque)
	{
		const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
		if (Primitive.bCastShadow)
		{
			Keys.Add(Section.ShapeKey);
			if (Primitive.WorldBounds.IsValid)
			{
				Casters += Primitive.WorldBounds;
			}
		}
	}
	std::sort(Keys.begin(), Keys.end());
	if (!Casters.IsValid || !EnsureMaps(Lighting.ShadowMapSize))
	{
		bCacheValid = false;
		std::swap(Keys, LastKeys);
		return 0;
	}
	if (!Fit(Casters, -Lighting.SunDirection.GetSafeNormal()))
	{
		bCacheValid = false;
	}
	FGLMatrix Bias;
	Bias.At(0, 0) = Bias.At(1, 1) = Bias.At(2, 2) = 0.5f;
	Bias.At(0, 3) = Bias.At(1, 3) = Bias.At(2, 3) = 0.5f;
	FSceneShadowInfo& Shadow = Frame.Shadow;
	Shadow.Matrix = Bias * LightViewProjection;
	Shadow.Texel = 1.f / static_cast<float>(MapSize);
	// Two texels of the light's view, and half as much again.
	Shadow.NormalOffset = static_cast<float>(2.0 * FitHalfExtent / MapSize * 1.5);

	// The cache serves while every caster in it is still there unchanged and no caster has
	// come to rest since it was made; casters outside it are the moving ones.
	bool bRebuild = !bCacheValid || !std::includes(Keys.begin(), Keys.end(), CachedKeys.begin(), CachedKeys.end());
	for (int32 Index = 0; Index < Keys.Num() && !bRebuild; ++Index)
	{
		bRebuild = Contains(LastKeys, Keys[Index]) && !Contains(CachedKeys, Keys[Index]);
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
	glUseProgram(Program.Id);
	glUniformMatrix4fv(Program.ViewProjection, 1, GL_FALSE, LightViewProjection.GetData());
	glUniformMatrix4fv(Program.ShadowMatrix, 1, GL_FALSE, FGLMatrix().GetData());
	glUniform1f(Program.ShadowNormalOffset, 0.f);
	glViewport(0, 0, MapSize, MapSize);
	int32 Draws = 0;
	if (bRebuild)
	{
		// Casters unchanged since the last frame are still; they go into the cache.
		CachedKeys.Reset();
		for (const uint64 Key : Keys)
		{
			if (Contains(LastKeys, Key))
			{
				CachedKeys.Add(Key);
			}
		}
		glBindFramebuffer(GL_FRAMEBUFFER, CacheFramebuffer);
		glClear(GL_DEPTH_BUFFER_BIT);
		DrawCasters(Frame, Drawer, true, Draws);
		CopyFromCache(FPixelRect{FIntPoint(0, 0), FIntPoint(MapSize, MapSize)});
		bCacheValid = true;
	}
	else
	{
		glBindFramebuffer(GL_FRAMEBUFFER, MapFramebuffer);
		if (bDirty)
		{
			CopyFromCache(Dirty);
		}
	}
	// Moving casters, and the texels they cover, to be restored from the cache next frame.
	bDirty = false;
	FNdcRect Moving;
	for (const FSectionDraw& Section : Frame.Opaque)
	{
		const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
		if (Primitive.bCastShadow && !Contains(CachedKeys, Section.ShapeKey))
		{
			bDirty = true;
			if (!Primitive.WorldBounds.IsValid)
			{
				Moving.SetWhole();
				break;
			}
			Moving.AddBox(Primitive.WorldBounds, LightViewProjection);
		}
	}
	if (bDirty)
	{
		Dirty = Moving.ToPixels(FIntPoint(MapSize, MapSize), 2.0);
		DrawCasters(Frame, Drawer, false, Draws);
	}
	glDisable(GL_POLYGON_OFFSET_FILL);
	std::swap(Keys, LastKeys);
	Shadow.bEnabled = true;
	Shadow.Texture = MapTexture;
	return Draws;
}
