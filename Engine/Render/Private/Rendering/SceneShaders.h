#pragma once

// GLSL 3.30 sources of the scene passes.
namespace SceneShaders
{
// Every mesh pass: component and instance transforms, world position and normal, shadow-map
// coordinates.
extern const char* const MeshVertex;
// Fragment programs, one per shading model, each prefixed by the matching SHADING_* define.
extern const char* const MeshFragment;
// Writes nothing but depth (shadow map) or a constant (custom-depth mask).
extern const char* const ShadowFragment;
extern const char* const MaskFragment;
// A triangle covering the screen, with UVs.
extern const char* const FullscreenVertex;
// Bloom: bright pass at half size (2 x 2 texel fetches), 4-tap downsample, separable blur.
extern const char* const BrightPassFragment;
extern const char* const DownsampleFragment;
extern const char* const BlurFragment;
// Bloom, exposure, vignette, tonemap, outline and sRGB encoding into the output.
extern const char* const CompositeFragment;
} // namespace SceneShaders
