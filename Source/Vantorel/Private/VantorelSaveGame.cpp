/*
 * Keeps the player's progress in one save slot and describes its fields to reflection, so they can
 * be stored by name. LoadOrCreateSave supplies the object and RecordResult updates it in memory
 * only; a result reaches the slot once SaveToSlot is called.
 */
#include "VantorelSaveGame.h"

#include "Kismet/GameplayStatics.h"
#include "UObject/PropertyJson.h"

const FString SaveSlotName = FString(TEXT("Vantorel"));

IMPLEMENT_STRUCT_REFLECTION(FEchoBest, "EchoBest")
{
	Struct.Property(TEXT("Loops"), &FEchoBest::Loops, CPF_BlueprintVisible).Property(TEXT("Moves"), &FEchoBest::Moves, CPF_BlueprintVisible);
}

IMPLEMENT_STRUCT_REFLECTION(FEchoWinInfo, "EchoWinInfo")
{
	Struct.Property(TEXT("LevelNumber"), &FEchoWinInfo::LevelNumber, CPF_BlueprintVisible)
		.Property(TEXT("Loops"), &FEchoWinInfo::Loops, CPF_BlueprintVisible)
		.Property(TEXT("Moves"), &FEchoWinInfo::Moves, CPF_BlueprintVisible)
		.Property(TEXT("bNewBest"), &FEchoWinInfo::bNewBest, CPF_BlueprintVisible)
		.Property(TEXT("bWatched"), &FEchoWinInfo::bWatched, CPF_BlueprintVisible);
}

IMPLEMENT_CLASS(UVantorelSaveGame)
{
	Class.Property(TEXT("UnlockedLevel"), &UVantorelSaveGame::UnlockedLevel, CPF_BlueprintVisible | CPF_SaveGame)
		.Property(TEXT("Best"), &UVantorelSaveGame::Best, CPF_BlueprintVisible | CPF_SaveGame)
		.Property(TEXT("bMuted"), &UVantorelSaveGame::bMuted, CPF_BlueprintVisible | CPF_SaveGame);
}

bool UVantorelSaveGame::RecordResult(int32 LevelNumber, int32 Loops, int32 Moves, bool bWatched, int32 LevelCount)
{
	if (bWatched)
	{
		return false;
	}
	// Runs before the best-result check, so a win that sets no record still unlocks the next
	// level. With 10 levels, winning level 10 asks for 11 and is capped at 10; a LevelCount of 0
	// gives 1.
	UnlockedLevel = FMath::Max(1, FMath::Min(FMath::Max(UnlockedLevel, LevelNumber + 1), FMath::Max(LevelCount, 1)));
	if (const FEchoBest* Old = Best.Find(LevelNumber))
	{
		// Loops outrank moves: 2 loops with 30 moves beat 3 loops with 10. An equal result is not
		// a new best.
		const bool bBetter = Loops < Old->Loops || (Loops == Old->Loops && Moves < Old->Moves);
		if (!bBetter)
		{
			return false;
		}
	}
	Best.Add(LevelNumber, FEchoBest{Loops, Moves});
	return true;
}

UVantorelSaveGame* LoadOrCreateSave()
{
	if (UGameplayStatics::DoesSaveGameExist(SaveSlotName, 0))
	{
		USaveGame* Loaded = UGameplayStatics::LoadGameFromSlot(SaveSlotName, 0);
		if (UVantorelSaveGame* Ours = Cast<UVantorelSaveGame>(Loaded))
		{
			return Ours;
		}
		// Another class in the slot: not ours to keep.
		if (Loaded)
		{
			Loaded->MarkAsGarbage();
		}
	}
	// Reached when the slot is empty, fails to load or holds another class.
	return Cast<UVantorelSaveGame>(UGameplayStatics::CreateSaveGameObject(UVantorelSaveGame::StaticClass()));
}

bool SaveToSlot(UVantorelSaveGame* Save)
{
	return UGameplayStatics::SaveGameToSlot(Save, SaveSlotName, 0);
}
