#include <epoxy/gl.h>

#include "Canvas/CanvasRenderer.h"

#include "GL/GLProgram.h"

#include "Misc/EngineReport.h"
#include "Text/FontCache.h"

#include <cstddef>
#include <unordered_map>

FCanvas& GetMutableLastHUDCanvas();

namespace
{
	const char* const VertexShaderSource = R"(#version 330 core
layout(location = 0) in vec2 InPosition;
layout(location = 1) in vec2 InUV;
layout(location = 2) in vec4 InColor;
uniform vec2 ViewSize;
out vec2 UV;
out vec4 Color;
void main()
{
	// Canvas pixels (origin top-left, +Y down) to clip space.
	gl_Position = vec4(InPosition.x / ViewSize.x * 2.0 - 1.0, 1.0 - InPosition.y / ViewSize.y * 2.0, 0.0, 1.0);
	UV = InUV;
	Color = InColor;
}
)";

	// The colour arrives sRGB-encoded; the texture is coverage (white for solid shapes).
	const char* const FragmentShaderSource = R"(#version 330 core
in vec2 UV;
in vec4 Color;
uniform sampler2D Coverage;
out vec4 FragColor;
void main()
{
	FragColor = vec4(Color.rgb, Color.a * texture(Coverage, UV).r);
}
)";

	struct FAtlasTexture
	{
		GLuint Texture = 0;
		int32 Width = 0;
		int32 Height = 0;
	};
}

struct FCanvasRenderer::FImpl
{
	GLuint Program = 0;
	GLint ViewSizeLocation = -1;
	GLuint VertexArray = 0;
	GLuint VertexBuffer = 0;
	GLuint WhiteTexture = 0;
	bool bFailed = false;
	std::unordered_map<FFontCache*, FAtlasTexture> Atlases;
	FCanvasGeometry Geometry;

	bool EnsureObjects()
	{
		if (Program)
		{
			return true;
		}
		if (bFailed)
		{
			return false;
		}
		FString Error;
		Program = LinkGLProgram(VertexShaderSource, FragmentShaderSource, Error);
		if (!Program)
		{
			EngineReport(FString(TEXT("Canvas: ")) + Error + TEXT("; the HUD is not drawn"));
			bFailed = true;
			return false;
		}
		ViewSizeLocation = glGetUniformLocation(Program, "ViewSize");
		glUseProgram(Program);
		glUniform1i(glGetUniformLocation(Program, "Coverage"), 0);
		glUseProgram(0);

		glGenVertexArrays(1, &VertexArray);
		glGenBuffers(1, &VertexBuffer);
		glBindVertexArray(VertexArray);
		glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
		const GLsizei Stride = sizeof(FCanvasVertex);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, X)));
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, U)));
		glEnableVertexAttribArray(2);
		glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, R)));
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);

		const uint8 White = 255;
		glGenTextures(1, &WhiteTexture);
		glBindTexture(GL_TEXTURE_2D, WhiteTexture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &White);
		SetSampling();
		glBindTexture(GL_TEXTURE_2D, 0);
		return true;
	}

	static void SetSampling()
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}

	GLuint UpdateAtlas(FFontCache& Cache)
	{
		FAtlasTexture& Atlas = Atlases[&Cache];
		const int32 Width = Cache.GetAtlasWidth();
		const int32 Height = Cache.GetAtlasHeight();
		const uint8* Pixels = Cache.GetAtlasPixels().GetData();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		if (!Atlas.Texture || Atlas.Width != Width || Atlas.Height != Height)
		{
			// New or grown: the whole atlas.
			if (!Atlas.Texture)
			{
				glGenTextures(1, &Atlas.Texture);
			}
			glBindTexture(GL_TEXTURE_2D, Atlas.Texture);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Width, Height, 0, GL_RED, GL_UNSIGNED_BYTE, Pixels);
			SetSampling();
			Atlas.Width = Width;
			Atlas.Height = Height;
			Cache.ClearDirty();
			return Atlas.Texture;
		}
		glBindTexture(GL_TEXTURE_2D, Atlas.Texture);
		const FAtlasRect Dirty = Cache.GetDirtyRect();
		if (!Dirty.IsEmpty())
		{
			const int32 MinX = FMath::Clamp(Dirty.MinX, 0, Width);
			const int32 MinY = FMath::Clamp(Dirty.MinY, 0, Height);
			const int32 MaxX = FMath::Clamp(Dirty.MaxX, 0, Width);
			const int32 MaxY = FMath::Clamp(Dirty.MaxY, 0, Height);
			if (MaxX > MinX && MaxY > MinY)
			{
				glPixelStorei(GL_UNPACK_ROW_LENGTH, Width);
				glTexSubImage2D(GL_TEXTURE_2D, 0, MinX, MinY, MaxX - MinX, MaxY - MinY, GL_RED, GL_UNSIGNED_BYTE,
					Pixels + static_cast<ptrdiff_t>(MinY) * Width + MinX);
				glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
			}
			Cache.ClearDirty();
		}
		return Atlas.Texture;
	}

	void Release()
	{
		for (auto& Pair : Atlases)
		{
			glDeleteTextures(1, &Pair.second.Texture);
		}
		Atlases.clear();
		if (WhiteTexture)
		{
			glDeleteTextures(1, &WhiteTexture);
			WhiteTexture = 0;
		}
		if (VertexBuffer)
		{
			glDeleteBuffers(1, &VertexBuffer);
			VertexBuffer = 0;
		}
		if (VertexArray)
		{
			glDeleteVertexArrays(1, &VertexArray);
			VertexArray = 0;
		}
		if (Program)
		{
			glDeleteProgram(Program);
			Program = 0;
		}
		bFailed = false;
	}

	static void SetBlendMode(ESimpleElementBlendMode BlendMode)
	{
		switch (BlendMode)
		{
		case SE_BLEND_Opaque:
			glDisable(GL_BLEND);
			break;
		case SE_BLEND_Additive:
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
			break;
		case SE_BLEND_Modulate:
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
			break;
		case SE_BLEND_Masked:
		case SE_BLEND_Translucent:
		default:
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			break;
		}
	}
};

FCanvasRenderer::FCanvasRenderer()
	: Impl(std::make_unique<FImpl>())
{
}

FCanvasRenderer::~FCanvasRenderer()
{
	Release();
}

void FCanvasRenderer::Release()
{
	Impl->Release();
}

uint32 FCanvasRenderer::GetAtlasTexture(FFontCache& Cache)
{
	if (!Impl->EnsureObjects())
	{
		return 0;
	}
	const GLuint Texture = Impl->UpdateAtlas(Cache);
	glBindTexture(GL_TEXTURE_2D, 0);
	return Texture;
}

void FCanvasRenderer::Draw(const FCanvas& Canvas, FIntPoint ViewSize)
{
	if (ViewSize.X <= 0 || ViewSize.Y <= 0 || Canvas.GetCommands().Num() == 0)
	{
		return;
	}
	Canvas.BuildGeometry(Impl->Geometry);
	const FCanvasGeometry& Geometry = Impl->Geometry;
	if (Geometry.Vertices.Num() == 0 || !Impl->EnsureObjects())
	{
		return;
	}
	// Upload every atlas before drawing: a texture bound for a batch stays current.
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		if (Batch.FontCache)
		{
			Impl->UpdateAtlas(*Batch.FontCache);
		}
	}

	glViewport(0, 0, ViewSize.X, ViewSize.Y);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_SCISSOR_TEST);
	// The target holds encoded values and the colours come encoded: blend them as they are.
	glDisable(GL_FRAMEBUFFER_SRGB);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

	glUseProgram(Impl->Program);
	glUniform2f(Impl->ViewSizeLocation, static_cast<float>(ViewSize.X), static_cast<float>(ViewSize.Y));
	glBindVertexArray(Impl->VertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, Impl->VertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Geometry.Vertices.Num() * sizeof(FCanvasVertex)), Geometry.Vertices.GetData(), GL_STREAM_DRAW);
	glActiveTexture(GL_TEXTURE0);
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		const GLuint Texture = Batch.FontCache ? Impl->Atlases[Batch.FontCache].Texture : Impl->WhiteTexture;
		glBindTexture(GL_TEXTURE_2D, Texture);
		FImpl::SetBlendMode(Batch.BlendMode);
		glDrawArrays(GL_TRIANGLES, Batch.FirstVertex, Batch.NumVertices);
	}
	glDisable(GL_BLEND);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindVertexArray(0);
	glUseProgram(0);
}

namespace
{
	FCanvasRenderer*& HUDRendererSlot()
	{
		// Never destroyed at exit: no context is current by then.
		static FCanvasRenderer* Renderer = nullptr;
		return Renderer;
	}
}

FCanvasRenderer& GetHUDCanvasRenderer()
{
	FCanvasRenderer*& Renderer = HUDRendererSlot();
	if (!Renderer)
	{
		Renderer = new FCanvasRenderer();
	}
	return *Renderer;
}

void ReleaseHUDCanvasRenderer()
{
	if (FCanvasRenderer* Renderer = HUDRendererSlot())
	{
		Renderer->Release();
	}
}

void RenderHUDCanvas(UGameEngine& Engine, FIntPoint ViewportSize)
{
	FCanvas& Canvas = GetMutableLastHUDCanvas();
	if (RecordHUDCanvas(Engine, ViewportSize, Canvas))
	{
		GetHUDCanvasRenderer().Draw(Canvas, ViewportSize);
	}
}
