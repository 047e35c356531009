#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// A content object that only holds data: its reflected properties, read from a ".json" file
// under Content/ that names its class ("Class": "EchoLevelAsset") and sets its properties.
// Loaded by path with StaticLoadObject; there is no asset manager.
class UDataAsset : public UObject
{
	DECLARE_CLASS(UDataAsset, UObject)
};

// A data asset that the game treats as a top-level piece of content (a level).
class UPrimaryDataAsset : public UDataAsset
{
	DECLARE_CLASS(UPrimaryDataAsset, UDataAsset)
};
