/*
 * Holds the GLSL text of the mesh, shadow, mask, bloom and composite programs as constant strings.
 * Mesh passes pair MeshVertex with a fragment source, while screen passes pair FullscreenVertex
 * with one. The strings carry no version line, and two of them choose their code by defines, so
 * both must be put in front before compiling. Colour stays linear from shading through bloom, and
 * only the composite encodes it for display. Attribute locations and uniform names are a contract
 * with the C++ code that sets them.
 */
#include "SceneShaders.h"

namespace SceneShaders
{
// Applies the instance transform first and the model transform second. Matrices take one location
// per column, so aInstance fills 4 to 7 and aInstanceNormal 8 to 10. Normals have matrices of
// their own, because uneven scaling would tilt them if they used the position's. The shadow lookup
// point is pushed out along the normal so a surface doesn't shadow itself; the shadow pass sets
// that offset to 0. vLocalPosition is taken before either transform, so the shaft and glow fades
// follow the mesh's own units.
const char* const MeshVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aInstance;
layout(location = 8) in mat3 aInstanceNormal;

uniform mat4 uModel;
uniform mat3 uModelNormal;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;

out vec3 vWorldPosition;
out vec3 vNormal;
out vec3 vLocalPosition;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadowCoord;

void main()
{
	vec4 World = uModel * (aInstance * vec4(aPosition, 1.0));
	vec3 Normal = normalize(uModelNormal * (aInstanceNormal * aNormal));
	vWorldPosition = World.xyz;
	vNormal = Normal;
	vLocalPosition = aPosition;
	vUV = aUV;
	vColor = aColor;
	vShadowCoord = uShadowMatrix * vec4(World.xyz + Normal * uShadowNormalOffset, 1.0);
	gl_Position = uViewProjection * World;
}
)GLSL";

// Exactly one SHADING_* define must be set, or oColor is never written. Back faces flip their
// normal, so both sides are lit from the side seen. Points outside the shadow map count as lit;
// inside, four comparisons are averaged, so three lit taps and one dark give 0.75. Ghost and shaft
// output premultiplied colour, while glow and light write alpha 0, which under premultiplied
// blending adds without dimming what lies behind. The glow assumes a card reaching 50 units from
// its centre: at 25 units D is 0.5, Falloff 0.25 and the final factor 0.5.
const char* const MeshFragment = R"GLSL(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec3 vLocalPosition;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowCoord;

uniform vec4 uColor;
uniform float uEmissive;
uniform float uSoftSpec;
uniform float uRimSheen;
uniform float uOpacity;
uniform float uFresnelStrength;
uniform float uIntensity;

uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uShadowEnabled;

layout(location = 0) out vec4 oColor;

float SunShadow()
{
	if (uShadowEnabled == 0)
	{
		return 1.0;
	}
	vec3 P = vShadowCoord.xyz / vShadowCoord.w;
	if (P.x <= 0.0 || P.x >= 1.0 || P.y <= 0.0 || P.y >= 1.0)
	{
		return 1.0;
	}
	// Past the far plane still compares (behind every caster there), in front of it is lit.
	P.z = min(P.z, 0.99999);
	float T = uShadowTexel * 1.5;
	float Sum = texture(uShadowMap, vec3(P.xy + vec2(-1.0, -0.4) * T, P.z));
	Sum += texture(uShadowMap, vec3(P.xy + vec2(0.4, -1.0) * T, P.z));
	Sum += texture(uShadowMap, vec3(P.xy + vec2(1.0, 0.4) * T, P.z));
	Sum += texture(uShadowMap, vec3(P.xy + vec2(-0.4, 1.0) * T, P.z));
	return Sum * 0.25;
}

vec3 Ambient(vec3 N)
{
	return mix(uGroundColor, uSkyColor, clamp(N.z * 0.5 + 0.5, 0.0, 1.0));
}

void main()
{
	vec3 N = normalize(vNormal);
	if (!gl_FrontFacing)
	{
		N = -N;
	}
	vec3 V = normalize(uCameraPosition - vWorldPosition);
	vec3 Base = uColor.rgb * vColor.rgb;
	float NdotL = dot(N, uSunDirection);
	float NdotV = clamp(dot(N, V), 0.0, 1.0);

#if defined(SHADING_LIT)
	float Shadow = NdotL > 0.0 ? SunShadow() : 0.0;
	float Diffuse = max(NdotL, 0.0) * Shadow;
	vec3 Color = Base * (uSunColor * Diffuse + Ambient(N));
	vec3 H = normalize(uSunDirection + V);
	Color += uSoftSpec * 0.5 * uSunColor * pow(max(dot(N, H), 0.0), 18.0) * Diffuse;
	Color += uRimSheen * pow(1.0 - NdotV, 3.0) * mix(uSkyColor, Base, 0.5);
	Color += Base * uEmissive;
	oColor = vec4(Color, 1.0);
#elif defined(SHADING_UNLIT)
	oColor = vec4(Base * (1.0 + uEmissive), 1.0);
#elif defined(SHADING_GHOST)
	// Premultiplied: a lit, tinted body that glows and thickens towards its rim.
	float Fresnel = pow(1.0 - NdotV, 2.0);
	float Alpha = clamp(uOpacity * (1.0 + uFresnelStrength * Fresnel), 0.0, 1.0);
	vec3 Lit = Base * (uSunColor * max(NdotL, 0.0) * 0.5 + Ambient(N));
	vec3 Glow = Base * uEmissive * uIntensity * (0.6 + uFresnelStrength * Fresnel);
	oColor = vec4((Lit + Glow) * Alpha, Alpha);
#elif defined(SHADING_EXITSHAFT)
	// A column fading upwards along the mesh's own Z, brighter at its silhouette.
	float Height = clamp((vLocalPosition.z + 50.0) / 100.0, 0.0, 1.0);
	float Fade = pow(1.0 - Height, 1.5);
	float Fresnel = pow(1.0 - NdotV, 2.0);
	float Alpha = clamp(uOpacity * (0.6 + uFresnelStrength * Fresnel) * Fade * 1.6, 0.0, 1.0);
	oColor = vec4(Base * (1.0 + uEmissive) * Alpha, Alpha);
#elif defined(SHADING_GLOW)
	// Additive, falling off from the card's centre to its edge.
	float D = clamp(length(vLocalPosition.xy) / 50.0, 0.0, 1.0);
	float Falloff = (1.0 - D) * (1.0 - D);
	oColor = vec4(Base * uIntensity * Falloff * 2.0, 0.0);
#elif defined(SHADING_LIGHT)
	// Additive, brightest where the surface faces the viewer.
	float Core = 0.35 + 0.65 * pow(NdotV, 1.5);
	oColor = vec4(Base * uIntensity * (0.5 + uEmissive) * Core, 0.0);
#endif
}
)GLSL";

// Empty because GL writes depth without help from the fragment stage, and the shadow framebuffers
// have no colour buffer to write to.
const char* const ShadowFragment = R"GLSL(
void main()
{
}
)GLSL";

// Marks covered pixels with 1. The composite reads the red channel and takes 0.5 or more as inside
// a silhouette.
const char* const MaskFragment = R"GLSL(
layout(location = 0) out vec4 oMask;
void main()
{
	oMask = vec4(1.0);
}
)GLSL";

// Builds its corners from gl_VertexID, so a draw of three vertices needs no vertex buffer. IDs 0,
// 1 and 2 give UVs (0,0), (2,0) and (0,2), hence positions (-1,-1), (3,-1) and (-1,3). The parts
// beyond the screen are clipped, leaving UVs from 0 to 1 across it.
const char* const FullscreenVertex = R"GLSL(
out vec2 vUV;
void main()
{
	vec2 Corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
	vUV = Corner;
	gl_Position = vec4(Corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Keeps only bright colour, with a soft start around the threshold. With a threshold of 1,
// brightness 0.5 gives weight 0, brightness 1 gives 0.125, and from 1.5 up the curve joins the
// plain excess: 0.5 / 1.5, or a third. The clamp to Last matters because texelFetch outside the
// texture is undefined, and the 1e-4 floor avoids dividing by zero on black.
const char* const BrightPassFragment = R"GLSL(
in vec2 vUV;
uniform sampler2D uSource;
uniform float uThreshold;
layout(location = 0) out vec4 oColor;
void main()
{
	// The 2 x 2 source texels under this pixel, fetched as they are (filtering them would read
	// four texels a tap for nothing).
	ivec2 Last = textureSize(uSource, 0) - 1;
	ivec2 P = ivec2(gl_FragCoord.xy) * 2;
	vec3 C = texelFetch(uSource, min(P, Last), 0).rgb + texelFetch(uSource, min(P + ivec2(1, 0), Last), 0).rgb
		+ texelFetch(uSource, min(P + ivec2(0, 1), Last), 0).rgb + texelFetch(uSource, min(P + ivec2(1, 1), Last), 0).rgb;
	C *= 0.25;
	float Bright = max(C.r, max(C.g, C.b));
	float Knee = 0.5;
	float Soft = clamp(Bright - uThreshold + Knee, 0.0, 2.0 * Knee);
	Soft = Soft * Soft / (4.0 * Knee);
	float Weight = max(Soft, Bright - uThreshold) / max(Bright, 1e-4);
	oColor = vec4(C * Weight, 1.0);
}
)GLSL";

// When the target is half the source's size, vUV falls on the corner shared by four source texels,
// and so does each tap one texel away diagonally. With linear filtering every tap then averages
// four texels, so the result is an even mean of a 4 x 4 block.
const char* const DownsampleFragment = R"GLSL(
in vec2 vUV;
uniform sampler2D uSource;
uniform vec2 uSourceTexel;
layout(location = 0) out vec4 oColor;
void main()
{
	vec2 O = uSourceTexel;
	vec3 C = texture(uSource, vUV + vec2(-O.x, -O.y)).rgb + texture(uSource, vUV + vec2(O.x, -O.y)).rgb
		+ texture(uSource, vUV + vec2(-O.x, O.y)).rgb + texture(uSource, vUV + vec2(O.x, O.y)).rgb;
	oColor = vec4(C * 0.25, 1.0);
}
)GLSL";

// Blurs along one direction, so a full blur takes two runs, one with a horizontal uStep and one
// with a vertical. The source must be filtered linearly: the offset 1.3846 blends texels 1 and 2
// in one fetch, and 3.2308 blends texels 3 and 4. The weights sum to 1 (0.2270 + 2 x 0.3162 + 2 x
// 0.0703), so brightness is kept; change them only together.
const char* const BlurFragment = R"GLSL(
in vec2 vUV;
uniform sampler2D uSource;
// One texel along the blur direction.
uniform vec2 uStep;
layout(location = 0) out vec4 oColor;
void main()
{
	// A 9-tap Gaussian in five bilinear fetches.
	vec3 C = texture(uSource, vUV).rgb * 0.2270270;
	C += texture(uSource, vUV + uStep * 1.3846154).rgb * 0.3162162;
	C += texture(uSource, vUV - uStep * 1.3846154).rgb * 0.3162162;
	C += texture(uSource, vUV + uStep * 3.2307692).rgb * 0.0702703;
	C += texture(uSource, vUV - uStep * 3.2307692).rgb * 0.0702703;
	oColor = vec4(C, 1.0);
}
)GLSL";

// Bloom, exposure and vignette work on linear light, before the tonemap. A peak of 0.8 passes
// unchanged, while 1.0 becomes 0.8 + 0.2 x (1 - 1/e), about 0.926. Negative colour is cut to 0
// first. The outline is mixed in after encoding, so exposure and tonemapping don't shift its
// colour. Its sixteen taps lie on two rings, at full and half width, so that a thin silhouette is
// less likely to slip between them. A strongest tap of 0.25 gives half the outline's alpha, and
// 0.5 or more gives all of it.
const char* const CompositeFragment = R"GLSL(
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloomSmall;
uniform sampler2D uBloomLarge;
uniform sampler2D uMask;
uniform float uBloomIntensity;
uniform float uExposure;
uniform float uVignette;
uniform float uAspect;
uniform vec4 uOutlineColor;
uniform vec2 uOutlineStep;
layout(location = 0) out vec4 oColor;

// Identity below the shoulder, then an exponential roll-off towards 1, applied to the brightest
// channel and the others scaled with it, so bright glows keep their hue.
vec3 Tonemap(vec3 X)
{
	const float Shoulder = 0.8;
	float Peak = max(X.r, max(X.g, X.b));
	float Rolled = Shoulder + (1.0 - Shoulder) * (1.0 - exp(-(Peak - Shoulder) / (1.0 - Shoulder)));
	return Peak <= Shoulder ? X : X * (Rolled / Peak);
}

// The sRGB curve; above its linear toe it is fitted from three square roots (within a quarter of
// an 8-bit step), which software GL runs far faster than a power.
vec3 LinearToSRGB(vec3 C)
{
	C = clamp(C, 0.0, 1.0);
	vec3 S1 = sqrt(C);
	vec3 S2 = sqrt(S1);
	vec3 S3 = sqrt(S2);
	vec3 High = 0.662002687 * S1 + 0.684122060 * S2 - 0.323583601 * S3 - 0.0225411470 * C;
	return mix(C * 12.92, High, step(vec3(0.0031308), C));
}

void main()
{
	// The scene target matches the output pixel for pixel: a plain fetch, no filtering.
	vec3 Color = texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb;
#if defined(COMPOSITE_BLOOM)
	Color += uBloomIntensity * (texture(uBloomSmall, vUV).rgb + texture(uBloomLarge, vUV).rgb);
#endif
	Color *= uExposure;
#if defined(COMPOSITE_VIGNETTE)
	vec2 D = (vUV - 0.5) * vec2(uAspect, 1.0);
	Color *= 1.0 - uVignette * smoothstep(0.35, 1.0, length(D));
#endif
	vec3 Display = LinearToSRGB(Tonemap(max(Color, 0.0)));
#if defined(COMPOSITE_OUTLINE)
	// Software GL runs both sides of a branch, so the outline taps live in their own variant,
	// drawn only over the silhouettes' screen rectangle.
	if (texture(uMask, vUV).r < 0.5)
	{
		// Outside a silhouette: an outline where one lies within the width, laid over the
		// finished image as a painted line would be.
		float Near = 0.0;
		const vec2 Ring[8] = vec2[8](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0),
			vec2(0.7071, 0.7071), vec2(-0.7071, 0.7071), vec2(0.7071, -0.7071), vec2(-0.7071, -0.7071));
		for (int I = 0; I < 8; ++I)
		{
			Near = max(Near, texture(uMask, vUV + Ring[I] * uOutlineStep).r);
			Near = max(Near, texture(uMask, vUV + Ring[I] * uOutlineStep * 0.5).r);
		}
		// Partly covered taps (the mask is filtered) still give a solid line with a soft rim.
		Display = mix(Display, LinearToSRGB(uOutlineColor.rgb), clamp(Near * 2.0, 0.0, 1.0) * uOutlineColor.a);
	}
#endif
	oColor = vec4(Display, 1.0);
}
)GLSL";
} // namespace SceneShaders
