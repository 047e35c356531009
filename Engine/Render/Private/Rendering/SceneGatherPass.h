#pragma once

#include "CoreMinimal.h"

class FSceneMeshCache;
class UWorld;
struct FSceneFrame;

// Gathering: every primitive component of the world's shown actors that renders, with its mesh
// brought up to date in the cache and each section's material read, sorted for the passes.
// Returns how many primitives were gathered.
int32 GatherScene(UWorld* World, FSceneMeshCache& Meshes, FSceneFrame& Frame);
