/*
 * Draws a recorded canvas with OpenGL through two programs: one for plain triangles (solid shapes,
 * text, images) and one that works out rounded-box edges per pixel. Draw turns the commands into
 * geometry, brings the atlases and images its batches use up to date, fills the vertex buffers
 * once and then walks the batches in order. The GL objects are made on first need and kept until
 * Release, so uploading, drawing and releasing need the same context current. RenderHUDCanvas
 * joins this to the recorder: it records the HUD, then draws the result with one shared renderer.
 */
#include <epoxy/gl.h>

#include "Canvas/CanvasRenderer.h"

#include "GL/GLProgram.h"

#include "Engine/Texture2D.h"
#include "Misc/EngineReport.h"
#include "Text/FontCache.h"
#include "UObject/UObjectArray.h"

#include <cstddef>
#include <unordered_map>

// Defined in CanvasRecording.cpp; it returns the same canvas as GetLastHUDCanvas, but writable, so
// RenderHUDCanvas can record into it.
FCanvas& GetMutableLastHUDCanvas();

namespace
{
	// Worked through for a ViewSize of 800 x 600: pixel (200, 150) gives clip position (-0.5,
	// 0.5), and the bottom-right corner (800, 600) gives (1, -1).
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

	// The colour arrives sRGB-encoded. Mode 0: the texture is coverage in red (white for solid
	// shapes); mode 1: an RGBA image (encoded) that the colour tints.
	const char* const FragmentShaderSource = R"(#version 330 core
in vec2 UV;
in vec4 Color;
uniform sampler2D Coverage;
uniform int Mode;
out vec4 FragColor;
void main()
{
	vec4 Texel = texture(Coverage, UV);
	FragColor = Mode == 1 ? Color * Texel : vec4(Color.rgb, Color.a * Texel.r);
}
)";

	// Rounded boxes: one quad each. Local is the pixel relative to the box's centre; Shape the half
	// size, the corner radius and the ring's width, in the box's pixels. What the pixels need of
	// the box and of the box inside the ring is worked out once per corner here.
	const char* const RoundedBoxVertexShaderSource = R"(#version 330 core
layout(location = 0) in vec2 InPosition;
layout(location = 1) in vec2 InLocal;
layout(location = 2) in vec4 InShape;
layout(location = 3) in vec4 InFill;
layout(location = 4) in vec4 InOutline;
uniform vec2 ViewSize;
out vec2 Local;
// The box's corner centres (xy) and radius (z); the inner box's radius (w).
flat out vec4 Corners;
// How much nearer its corner centres the inner box's are (x); the peak coverage of the box (y)
// and of the inner box (z): their width when thinner than a pixel; how far inside the edge the
// fill ends (w; everywhere unless the ring is opaque and a pixel or more wide).
flat out vec4 Inner;
flat out vec4 Fill;
flat out vec4 Outline;
void main()
{
	gl_Position = vec4(InPosition.x / ViewSize.x * 2.0 - 1.0, 1.0 - InPosition.y / ViewSize.y * 2.0, 0.0, 1.0);
	Local = InLocal;
	vec2 Half = InShape.xy;
	float Radius = InShape.z;
	float Width = InShape.w;
	vec2 InnerHalf = Half - Width;
	Corners = vec4(Half - Radius, Radius, max(Radius - Width, 0.0));
	// Under an opaque ring the fill starts where the ring is whole: none of it tints the ring's
	// outer fringe, and no background shows through at its inner one.
	float FillEnd = InOutline.a >= 1.0 && Width >= 1.0 ? 0.5 - Width : 1.0e30;
	Inner = vec4(max(Width - Radius, 0.0), clamp(2.0 * min(Half.x, Half.y), 0.0, 1.0), clamp(2.0 * min(InnerHalf.x, InnerHalf.y), 0.0, 1.0), FillEnd);
	Fill = InFill;
	Outline = InOutline;
}
)";

	// Coverage falls from full to none across the pixel centred on an edge. The ring is the box
	// less the inner box and lies over the fill; the colours come encoded.
	const char* const RoundedBoxFragmentShaderSource = R"(#version 330 core
in vec2 Local;
flat in vec4 Corners;
flat in vec4 Inner;
flat in vec4 Fill;
flat in vec4 Outline;
out vec4 FragColor;

// Signed distance from the edge (negative inside), Q being the pixel's offset from the nearest
// corner centre with its signs folded away.
float EdgeDistance(vec2 Q, float Radius)
{
	return length(max(Q, 0.0)) + min(max(Q.x, Q.y), 0.0) - Radius;
}

void main()
{
	vec2 Q = abs(Local) - Corners.xy;
	float Distance = EdgeDistance(Q, Corners.z);
	float Box = min(clamp(0.5 - Distance, 0.0, 1.0), Inner.y);
	float Hole = min(clamp(0.5 - EdgeDistance(Q + Inner.x, Corners.w), 0.0, 1.0), Inner.z);
	float RingAlpha = Outline.a * max(Box - Hole, 0.0);
	float FillAlpha = Distance <= Inner.w ? Fill.a * Box * (1.0 - RingAlpha) : 0.0;
	float Alpha = RingAlpha + FillAlpha;
	if (Alpha <= 0.0)
	{
		discard;
	}
	FragColor = vec4((Outline.rgb * RingAlpha + Fill.rgb * FillAlpha) / Alpha, Alpha);
}
)";

	// These values must agree with the Mode test in FragmentShaderSource: 1 takes the image
	// branch, any other number the coverage branch.
	constexpr GLint CoverageMode = 0;
	constexpr GLint ImageMode = 1;

	struct FAtlasTexture
	{
		GLuint Texture = 0;
		// Size of the last full upload. UpdateAtlas compares it with the cache's size to tell when
		// a partial update will not do.
		int32 Width = 0;
		int32 Height = 0;
	};

	// An uploaded UTexture2D, known by the object's index and serial (never reused for another object).
	struct FImageTexture
	{
		GLuint Texture = 0;
		int32 ObjectIndex = INDEX_NONE;
		int32 ObjectSerial = 0;
		// Pixel serial at the last upload attempt, whether or not that attempt succeeded.
		uint32 PixelSerial = 0;
		int32 Width = 0;
		int32 Height = 0;
		// False while a texture name exists but the last attempt was turned down; batches with
		// such an image are skipped.
		bool bUploaded = false;
	};

	// Index in the high half, serial in the low half: index 5 with serial 3 gives 5 * 2^32 + 3 =
	// 21474836483.
	uint64 ImageKey(int32 Index, int32 Serial)
	{
		// The casts to uint32 come first: a negative serial widened directly would set all the
		// high bits and wipe out the index.
		return (static_cast<uint64>(static_cast<uint32>(Index)) << 32) | static_cast<uint32>(Serial);
	}
}

// Owns the renderer's GL objects. A name of 0 means "not made", which is how EnsureObjects and
// Release tell what exists.
struct FCanvasRenderer::FImpl
{
	// Doubles as the mark that EnsureObjects succeeded, so it must not stay set while other
	// objects are lacking.
	GLuint Program = 0;
	GLint ViewSizeLocation = -1;
	GLint ModeLocation = -1;
	GLuint VertexArray = 0;
	GLuint VertexBuffer = 0;
	// Coverage is 0.5 minus the signed distance from the edge, clamped to 0..1: a pixel centre
	// 0.25 inside gets 0.75. The ring is the outer box's coverage less the inner box's: in a large
	// box with a ring 2 pixels wide, a pixel 1 inside the edge has Box 1 and Hole 0, so it is all
	// ring.
	GLuint BoxProgram = 0;
	GLint BoxViewSizeLocation = -1;
	GLuint BoxVertexArray = 0;
	GLuint BoxVertexBuffer = 0;
	// Two triangles per box, for BoxIndexCapacity boxes.
	GLuint BoxIndexBuffer = 0;
	int32 BoxIndexCapacity = 0;
	GLuint WhiteTexture = 0;
	// Set when a program does not link, so the failure is reported once and not tried again each
	// frame. Release clears it.
	bool bFailed = false;
	// Keyed by the cache's address; an entry stays until Release.
	std::unordered_map<FFontCache*, FAtlasTexture> Atlases;
	// Keyed by ImageKey; an entry goes when its object no longer resolves, or in Release.
	std::unordered_map<uint64, FImageTexture> Images;
	// Filled by BuildGeometry in Draw. The batches refer to ranges of its two vertex arrays, which
	// are uploaded whole.
	FCanvasGeometry Geometry;

	// Makes the programs, vertex arrays, buffers and white texture on the first call; later calls
	// return at once. False means nothing can be drawn until Release allows another try.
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
		// Not tried when the first program failed, so Error still describes that first failure.
		BoxProgram = Program ? LinkGLProgram(RoundedBoxVertexShaderSource, RoundedBoxFragmentShaderSource, Error) : 0;
		if (!Program || !BoxProgram)
		{
			EngineReport(FString(TEXT("Canvas: ")) + Error + TEXT("; the HUD is not drawn"));
			if (Program)
			{
				glDeleteProgram(Program);
				// Back to 0, or the next call would take the early return above and report
				// success.
				Program = 0;
			}
			bFailed = true;
			return false;
		}
		BoxViewSizeLocation = glGetUniformLocation(BoxProgram, "ViewSize");
		ViewSizeLocation = glGetUniformLocation(Program, "ViewSize");
		ModeLocation = glGetUniformLocation(Program, "Mode");
		glUseProgram(Program);
		// Texture unit 0, the unit Draw makes active before it binds batch textures.
		glUniform1i(glGetUniformLocation(Program, "Coverage"), 0);
		glUseProgram(0);

		glGenVertexArrays(1, &VertexArray);
		glGenBuffers(1, &VertexBuffer);
		glBindVertexArray(VertexArray);
		// glVertexAttribPointer records whichever buffer is bound here, so the buffer must be
		// bound before the attributes are described. Draw can then refill it without describing
		// them again.
		glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
		const GLsizei Stride = sizeof(FCanvasVertex);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, X)));
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, U)));
		glEnableVertexAttribArray(2);
		glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(offsetof(FCanvasVertex, R)));
		glGenVertexArrays(1, &BoxVertexArray);
		glGenBuffers(1, &BoxVertexBuffer);
		glGenBuffers(1, &BoxIndexBuffer);
		glBindVertexArray(BoxVertexArray);
		glBindBuffer(GL_ARRAY_BUFFER, BoxVertexBuffer);
		// Unlike the GL_ARRAY_BUFFER binding, this one is stored in the bound vertex array, so
		// binding BoxVertexArray later brings the indices along.
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, BoxIndexBuffer);
		const GLsizei BoxStride = sizeof(FCanvasRoundedBoxVertex);
		const auto BoxAttribute = [BoxStride](GLuint Index, GLint Count, size_t Offset)
		{
			glEnableVertexAttribArray(Index);
			glVertexAttribPointer(Index, Count, GL_FLOAT, GL_FALSE, BoxStride, reinterpret_cast<const void*>(Offset));
		};
		BoxAttribute(0, 2, offsetof(FCanvasRoundedBoxVertex, X));
		BoxAttribute(1, 2, offsetof(FCanvasRoundedBoxVertex, LocalX));
		// Reads four floats starting at HalfX: the half size, radius and ring width must lie next
		// to each other in the vertex struct, in the order the shader unpacks InShape. The two
		// colours below rely on the same layout.
		BoxAttribute(2, 4, offsetof(FCanvasRoundedBoxVertex, HalfX));
		BoxAttribute(3, 4, offsetof(FCanvasRoundedBoxVertex, FillR));
		BoxAttribute(4, 4, offsetof(FCanvasRoundedBoxVertex, OutlineR));
		// The vertex array is unbound first; clearing the element buffer while it was still bound
		// would detach the indices from it.
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		BoxIndexCapacity = 0;

		// One full-coverage texel: solid shapes sample red as 1, so their alpha passes through
		// unchanged and they can share the program used for text.
		const uint8 White = 255;
		glGenTextures(1, &WhiteTexture);
		glBindTexture(GL_TEXTURE_2D, WhiteTexture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &White);
		SetSampling();
		glBindTexture(GL_TEXTURE_2D, 0);
		return true;
	}

	// Applies to the texture bound to GL_TEXTURE_2D, so callers bind first. Without the non-mipmap
	// minifying filter, a texture with only level 0 would be incomplete and sample as black.
	static void SetSampling()
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}

	// Brings the cache's texture up to date and leaves it bound. A new or resized atlas is
	// uploaded whole; otherwise only the dirty rectangle is sent.
	GLuint UpdateAtlas(FFontCache& Cache)
	{
		FAtlasTexture& Atlas = Atlases[&Cache];
		const int32 Width = Cache.GetAtlasWidth();
		const int32 Height = Cache.GetAtlasHeight();
		const uint8* Pixels = Cache.GetAtlasPixels().GetData();
		// Rows are tightly packed single bytes; the default alignment of 4 would misread widths
		// that are not multiples of 4.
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
			// The whole atlas has just been sent, so nothing is left for a partial update.
			Cache.ClearDirty();
			return Atlas.Texture;
		}
		glBindTexture(GL_TEXTURE_2D, Atlas.Texture);
		const FAtlasRect Dirty = Cache.GetDirtyRect();
		if (!Dirty.IsEmpty())
		{
			// Clamped so that neither the read from Pixels nor the write to the texture leaves the
			// atlas.
			const int32 MinX = FMath::Clamp(Dirty.MinX, 0, Width);
			const int32 MinY = FMath::Clamp(Dirty.MinY, 0, Height);
			const int32 MaxX = FMath::Clamp(Dirty.MaxX, 0, Width);
			const int32 MaxY = FMath::Clamp(Dirty.MaxY, 0, Height);
			if (MaxX > MinX && MaxY > MinY)
			{
				// Source rows lie a full atlas width apart, not the rectangle's width. With Width
				// 512, MinX 10 and MinY 3, reading starts at byte 3 * 512 + 10 = 1546 and steps
				// 512 per row.
				glPixelStorei(GL_UNPACK_ROW_LENGTH, Width);
				glTexSubImage2D(GL_TEXTURE_2D, 0, MinX, MinY, MaxX - MinX, MaxY - MinY, GL_RED, GL_UNSIGNED_BYTE,
					Pixels + static_cast<ptrdiff_t>(MinY) * Width + MinX);
				// Back to tight packing, since this is context state and would skew later uploads.
				glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
			}
			Cache.ClearDirty();
		}
		return Atlas.Texture;
	}

	// The upload of Texture, made or brought up to date with its pixels; 0 when it cannot be drawn.
	GLuint UpdateImage(const UTexture2D& Texture)
	{
		const int32 Index = Texture.GetInternalIndex();
		const int32 Serial = FUObjectArray::Get().GetSerial(Index);
		// An object that does not resolve gets no entry in Images.
		if (!FUObjectArray::Get().Resolve(Index, Serial))
		{
			return 0;
		}
		FImageTexture& Image = Images[ImageKey(Index, Serial)];
		Image.ObjectIndex = Index;
		Image.ObjectSerial = Serial;
		const int32 Width = Texture.GetSizeX();
		const int32 Height = Texture.GetSizeY();
		// Also catches earlier failures: a rejected image is neither tried nor reported again
		// until its pixel serial or size changes.
		if (Image.Texture && Image.PixelSerial == Texture.GetPixelSerial() && Image.Width == Width && Image.Height == Height)
		{
			return Image.bUploaded ? Image.Texture : 0;
		}
		Image.PixelSerial = Texture.GetPixelSerial();
		Image.Width = Width;
		Image.Height = Height;
		Image.bUploaded = false;
		// The name is made before the checks below because the early return above needs it, even
		// for an image that is then rejected.
		if (!Image.Texture)
		{
			glGenTextures(1, &Image.Texture);
		}
		// Four bytes per pixel, so 64 x 32 needs 8192. glTexImage2D takes no length and would read
		// past the end of a shorter array.
		if (Width <= 0 || Height <= 0 || Texture.GetPixels().Num() != Width * Height * 4)
		{
			return 0;
		}
		GLint MaxSize = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
		if (Width > MaxSize || Height > MaxSize)
		{
			EngineReport(FString::Printf(TEXT("Canvas: texture %s is %d x %d, more than the %d this GPU takes; it is not drawn"),
				*Texture.GetPathName(), Width, Height, MaxSize));
			return 0;
		}
		glBindTexture(GL_TEXTURE_2D, Image.Texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
		// Rows top-down, so V = 0 is the top row.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texture.GetPixels().GetData());
		// Mipmaps keep an image drawn smaller than its size from shimmering.
		glGenerateMipmap(GL_TEXTURE_2D);
		SetSampling();
		// Replaces the plain linear filter from SetSampling, which would ignore the mipmaps.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		Image.bUploaded = true;
		return Image.Texture;
	}

	// Frees the uploads of textures that have been collected.
	void ReleaseGoneImages()
	{
		// erase returns the next entry, so the iterator advances by hand only when an entry stays.
		for (auto It = Images.begin(); It != Images.end();)
		{
			if (FUObjectArray::Get().Resolve(It->second.ObjectIndex, It->second.ObjectSerial))
			{
				++It;
				continue;
			}
			glDeleteTextures(1, &It->second.Texture);
			It = Images.erase(It);
		}
	}

	// Looks up without uploading, for use while batches are drawn. 0 when there is no entry or its
	// last upload was rejected.
	GLuint FindImage(const UTexture2D& Texture) const
	{
		const int32 Index = Texture.GetInternalIndex();
		const auto It = Images.find(ImageKey(Index, FUObjectArray::Get().GetSerial(Index)));
		return It != Images.end() && It->second.bUploaded ? It->second.Texture : 0;
	}

	// Deletes the GL objects and zeroes their names, so a second call finds nothing to delete and
	// the next EnsureObjects builds everything anew.
	void Release()
	{
		for (auto& Pair : Atlases)
		{
			glDeleteTextures(1, &Pair.second.Texture);
		}
		Atlases.clear();
		for (auto& Pair : Images)
		{
			glDeleteTextures(1, &Pair.second.Texture);
		}
		Images.clear();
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
		if (BoxIndexBuffer)
		{
			glDeleteBuffers(1, &BoxIndexBuffer);
			BoxIndexBuffer = 0;
		}
		// Goes with the index buffer: a leftover capacity would make UploadRoundedBoxes skip
		// filling the new one.
		BoxIndexCapacity = 0;
		if (BoxVertexBuffer)
		{
			glDeleteBuffers(1, &BoxVertexBuffer);
			BoxVertexBuffer = 0;
		}
		if (BoxVertexArray)
		{
			glDeleteVertexArrays(1, &BoxVertexArray);
			BoxVertexArray = 0;
		}
		if (BoxProgram)
		{
			glDeleteProgram(BoxProgram);
			BoxProgram = 0;
		}
		bFailed = false;
	}

	// Uploads the rounded-box corners, and indices for at least as many boxes; expects the box
	// vertex array bound.
	void UploadRoundedBoxes(const TArray<FCanvasRoundedBoxVertex>& Vertices)
	{
		glBindBuffer(GL_ARRAY_BUFFER, BoxVertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.Num() * sizeof(FCanvasRoundedBoxVertex)), Vertices.GetData(), GL_STREAM_DRAW);
		const int32 Boxes = Vertices.Num() / 4;
		// The index pattern does not depend on the vertices, so indices already uploaded serve any
		// smaller count.
		if (Boxes <= BoxIndexCapacity)
		{
			return;
		}
		// Half as many again, so a menu that gains a box now and then does not rebuild them each frame.
		const int32 Capacity = FMath::Max(Boxes, BoxIndexCapacity + BoxIndexCapacity / 2);
		// With room for 10 boxes and 11 needed, Capacity is max(11, 15) = 15. Starting from 0 it
		// is exactly the number needed.
		TArray<uint32> Indices;
		Indices.Reserve(Capacity * 6);
		for (int32 Box = 0; Box < Capacity; ++Box)
		{
			// Box 1 starts at corner 4 and gets 4, 5, 6 and 4, 6, 7: two triangles sharing the
			// diagonal from top-left to bottom-right.
			const uint32 First = static_cast<uint32>(Box) * 4;
			for (const uint32 Corner : {0u, 1u, 2u, 0u, 2u, 3u})
			{
				Indices.Add(First + Corner);
			}
		}
		// Writes to the element buffer held by the bound vertex array, which is why the box array
		// must be bound on entry.
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Indices.Num() * sizeof(uint32)), Indices.GetData(), GL_STATIC_DRAW);
		BoxIndexCapacity = Capacity;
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
			// Adds the colour scaled by its alpha and keeps the target's alpha as it was.
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
			break;
		case SE_BLEND_Modulate:
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			// Multiplies the target's colour by the source colour; source alpha plays no part and
			// the target's alpha is kept.
			glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
			break;
		case SE_BLEND_Masked:
		case SE_BLEND_Translucent:
		default:
			glEnable(GL_BLEND);
			glBlendEquation(GL_FUNC_ADD);
			// Alpha has its own factors so that coverage accumulates: 0.5 over 0.5 gives 0.5 + 0.5
			// * (1 - 0.5) = 0.75.
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			break;
		}
	}
};

// Makes no GL call, so a renderer can be constructed before a context exists.
FCanvasRenderer::FCanvasRenderer()
	: Impl(std::make_unique<FImpl>())
{
}

// Needs the context current if any GL objects were made and not yet released.
FCanvasRenderer::~FCanvasRenderer()
{
	Release();
}

void FCanvasRenderer::Release()
{
	Impl->Release();
}

// Uploads pending atlas changes outside Draw and returns the texture name, or 0 when the GL
// objects could not be made. The renderer keeps ownership of the texture.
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

uint32 FCanvasRenderer::GetImageTexture(const UTexture2D& Texture)
{
	if (!Impl->EnsureObjects())
	{
		return 0;
	}
	const GLuint Name = Impl->UpdateImage(Texture);
	glBindTexture(GL_TEXTURE_2D, 0);
	return Name;
}

// Counts entries, including those whose upload was rejected.
int32 FCanvasRenderer::GetImageTextureCount() const
{
	return static_cast<int32>(Impl->Images.size());
}

// Draws into the framebuffer that is bound on entry, and changes context state without saving it:
// depth, cull and stencil tests and sRGB conversion stay off afterwards.
void FCanvasRenderer::Draw(const FCanvas& Canvas, FIntPoint ViewSize)
{
	// Comes before the early returns, so collected textures are freed even on frames with nothing
	// to draw. Without a program there are no uploads to free.
	if (Impl->Program)
	{
		Impl->ReleaseGoneImages();
	}
	if (ViewSize.X <= 0 || ViewSize.Y <= 0 || Canvas.GetCommands().Num() == 0)
	{
		return;
	}
	Canvas.BuildGeometry(Impl->Geometry);
	const FCanvasGeometry& Geometry = Impl->Geometry;
	// EnsureObjects is tested last, so an empty canvas does not cause the GL objects to be made.
	if ((Geometry.Vertices.Num() == 0 && Geometry.RoundedBoxVertices.Num() == 0) || !Impl->EnsureObjects())
	{
		return;
	}
	// Upload every texture before drawing: a texture bound for a batch stays current.
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		if (Batch.FontCache)
		{
			Impl->UpdateAtlas(*Batch.FontCache);
		}
		else if (Batch.Texture)
		{
			Impl->UpdateImage(*Batch.Texture);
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

	// Each kind of vertex gets its buffer filled once; the batches then switch between the two
	// programs in command order.
	const float ViewX = static_cast<float>(ViewSize.X);
	const float ViewY = static_cast<float>(ViewSize.Y);
	if (Geometry.RoundedBoxVertices.Num() > 0)
	{
		// Bound before the upload because the index buffer is reached through it.
		glBindVertexArray(Impl->BoxVertexArray);
		Impl->UploadRoundedBoxes(Geometry.RoundedBoxVertices);
		// glUniform2f acts on the current program, so each program is made current before its
		// ViewSize is set.
		glUseProgram(Impl->BoxProgram);
		glUniform2f(Impl->BoxViewSizeLocation, ViewX, ViewY);
	}
	if (Geometry.Vertices.Num() > 0)
	{
		glBindBuffer(GL_ARRAY_BUFFER, Impl->VertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Geometry.Vertices.Num() * sizeof(FCanvasVertex)), Geometry.Vertices.GetData(), GL_STREAM_DRAW);
		glUseProgram(Impl->Program);
		glUniform2f(Impl->ViewSizeLocation, ViewX, ViewY);
	}
	glActiveTexture(GL_TEXTURE0);
	// Matches neither mode, so the first triangle batch sets the uniform.
	GLint Mode = -1;
	bool bScissor = false;
	// Needed because BoundType starts as Triangles: a first batch of that type would otherwise
	// look as if its program were already bound.
	bool bProgramBound = false;
	ECanvasBatchType BoundType = ECanvasBatchType::Triangles;
	for (const FCanvasBatch& Batch : Geometry.Batches)
	{
		const bool bBoxes = Batch.Type == ECanvasBatchType::RoundedBoxes;
		GLuint Texture = Impl->WhiteTexture;
		GLint BatchMode = CoverageMode;
		if (bBoxes)
		{
			// The box program samples no texture, so 0 here does not cause a skip below.
			Texture = 0;
		}
		else if (Batch.FontCache)
		{
			// The entry exists because the upload loop above went through the same batches.
			Texture = Impl->Atlases[Batch.FontCache].Texture;
		}
		else if (Batch.Texture)
		{
			Texture = Impl->FindImage(*Batch.Texture);
			BatchMode = ImageMode;
		}
		// An image that could not be uploaded is left out; the other batches still draw.
		if (!bBoxes && !Texture)
		{
			continue;
		}
		if (Batch.bClip)
		{
			// Scissor boxes count rows from the bottom.
			const int32 MinX = FMath::Clamp(Batch.ClipMin.X, 0, ViewSize.X);
			const int32 MaxX = FMath::Clamp(Batch.ClipMax.X, 0, ViewSize.X);
			const int32 MinY = FMath::Clamp(Batch.ClipMin.Y, 0, ViewSize.Y);
			const int32 MaxY = FMath::Clamp(Batch.ClipMax.Y, 0, ViewSize.Y);
			// The clip lies outside the view or is empty, so the batch is dropped before any state
			// changes.
			if (MaxX <= MinX || MaxY <= MinY)
			{
				continue;
			}
			// In a view 720 high, a clip from Y 100 to 300 becomes a scissor starting at row 720 -
			// 300 = 420 with height 200.
			glScissor(MinX, ViewSize.Y - MaxY, MaxX - MinX, MaxY - MinY);
		}
		if (Batch.bClip != bScissor)
		{
			bScissor = Batch.bClip;
			if (bScissor)
			{
				glEnable(GL_SCISSOR_TEST);
			}
			else
			{
				glDisable(GL_SCISSOR_TEST);
			}
		}
		if (!bProgramBound || Batch.Type != BoundType)
		{
			bProgramBound = true;
			BoundType = Batch.Type;
			glUseProgram(bBoxes ? Impl->BoxProgram : Impl->Program);
			glBindVertexArray(bBoxes ? Impl->BoxVertexArray : Impl->VertexArray);
		}
		FImpl::SetBlendMode(Batch.BlendMode);
		if (bBoxes)
		{
			// Six indices per box of four corners.
			const GLsizei Count = static_cast<GLsizei>(Batch.NumVertices / 4 * 6);
			// Maps vertices to indices, relying on boxes being added four corners at a time:
			// FirstVertex 8 is box 2, so index 12 and byte offset 48.
			const size_t FirstIndex = static_cast<size_t>(Batch.FirstVertex / 4) * 6;
			glDrawElements(GL_TRIANGLES, Count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(FirstIndex * sizeof(uint32)));
			continue;
		}
		// The uniform belongs to the triangle program and keeps its value while the box program is
		// in use, so Mode stays valid across switches.
		if (BatchMode != Mode)
		{
			Mode = BatchMode;
			glUniform1i(Impl->ModeLocation, Mode);
		}
		glBindTexture(GL_TEXTURE_2D, Texture);
		glDrawArrays(GL_TRIANGLES, Batch.FirstVertex, Batch.NumVertices);
	}
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindVertexArray(0);
	glUseProgram(0);
}

namespace
{
	// Returns a reference to the pointer itself, so GetHUDCanvasRenderer can fill it in.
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

// Frees the GL objects but keeps the renderer, so references to it stay valid and a later draw
// rebuilds what it needs. Does nothing if no renderer was made.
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
	// False means no HUD or an empty viewport; the target is then left untouched.
	if (RecordHUDCanvas(Engine, ViewportSize, Canvas))
	{
		GetHUDCanvasRenderer().Draw(Canvas, ViewportSize);
	}
}
