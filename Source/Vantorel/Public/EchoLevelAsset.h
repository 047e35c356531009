#pragma once

#include "CoreMinimal.h"
#include "Engine/DataAsset.h"
#include "EchoLevelDef.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Property.h"

// The authored level record is known to reflection as "EchoLevelDef".
DECLARE_STRUCT_REFLECTION(FEchoLevelDef)

// One level of the game: its number (1 for the first) and its authored record. Stored as
// "/Game/Vantorel/Levels/DA_Level_%02d.DA_Level_%02d", a JSON file naming the class
// "EchoLevelAsset" with the properties "LevelNumber" and "Def".
UCLASS(BlueprintType)
class UEchoLevelAsset : public UPrimaryDataAsset
{
	DECLARE_CLASS(UEchoLevelAsset, UPrimaryDataAsset)
	GENERATED_BODY()

public:
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 LevelNumber = 0;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	FEchoLevelDef Def;
};

// Level N by its numbered path, loaded quietly and synchronously; null when there is none.
UEchoLevelAsset* LoadLevelAsset(int32 N);

// The asset path of level N ("/Game/Vantorel/Levels/DA_Level_07.DA_Level_07").
FString GetLevelAssetPath(int32 N);
