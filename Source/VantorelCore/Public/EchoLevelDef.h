#pragma once

#include "CoreMinimal.h"

// The authored level, as a level asset stores it.
USTRUCT(BlueprintType)
struct FEchoLevelDef
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	FText Name;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	FText Hint;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 LoopTicks = 20;

	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	int32 MaxEchoes = 0;

	// One string per grid row; the first is the top row.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TArray<FString> Map;

	// Plate letter (one-character key, any case) to the door characters it opens.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TMap<FString, FString> Links;

	// One string of action letters per loop.
	UPROPERTY(EditAnywhere, BlueprintReadWrite)
	TArray<FString> Solution;
};
