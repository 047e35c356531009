#pragma once

#include "CoreMinimal.h"
#include "GameFramework/SaveGame.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class AActor;
class USoundBase;
class USoundConcurrency;

// Engine services called as static functions.
//
// Save games. One file per slot and user:
//   folder: $<PROJECT>_SAVE_DIR when set (tests), else $XDG_DATA_HOME/<Project>/SaveGames (an
//           absolute $XDG_DATA_HOME only), else ~/.local/share/<Project>/SaveGames, where
//           <Project> is FApp::GetProjectName() (none without a project name: nothing is saved)
//   file:   "<Slot>.sav" for user 0, "<Slot>_<User>.sav" for the others
// The file is JSON:
//   { "Format": "SaveGame", "Version": 1, "Class": "UMySaveGame",
//     "Properties": { ...every reflected property that is not CPF_Transient... } }
// It is written atomically: a temporary file in the same folder, flushed to disk, then renamed
// over the slot, so a crash leaves the old save or the new one, never half of one.
// A slot file that cannot be read (damaged, cut short, of an unknown class or version) is never
// written over: the write first renames it to "<file>.unreadable-<UTC yyyymmddThhmmssZ>" beside
// it ("-2", "-3" for more within a second), keeping the newest MaxUnreadableSavesKept of them,
// says once which file was kept where, then puts the new save in the slot. A slot that loads is
// written over. A write that fails (no space, no permission, a file where the folder should be)
// leaves the slot as it was and is said once per slot and cause until a write succeeds.
// A slot name is a name, not a path: empty names and names with '/', '\', "..", or control
// characters (NUL included), names over 200 bytes, and negative user indices are refused (false
// or null) rather than turned into file names.
class UGameplayStatics : public UObject
{
	DECLARE_CLASS(UGameplayStatics, UObject)
public:
	static bool DoesSaveGameExist(const FString& SlotName, const int32 UserIndex);
	// A new object of the class stored in the slot, with its stored values; properties the file
	// lacks keep their defaults and stored ones the class no longer has are skipped. Null when
	// the slot is missing (silently), or unreadable, corrupt, truncated, of an unknown class or
	// holding a value of the wrong type (said once on stderr, with the file and the reason).
	static USaveGame* LoadGameFromSlot(const FString& SlotName, const int32 UserIndex);
	// A new object with the class defaults; nothing is written. Null for a null class.
	static USaveGame* CreateSaveGameObject(TSubclassOf<USaveGame> SaveGameClass);
	// Synchronous. False (and said on stderr) when the object is null, the name is refused or
	// the file cannot be written; the slot then holds what it held before. An unreadable file in
	// the slot is kept aside first (see above).
	static bool SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, const int32 UserIndex);
	// True when a file was removed.
	static bool DeleteGameInSlot(const FString& SlotName, const int32 UserIndex);

	// Unreadable slot files kept aside per slot; older ones are removed.
	static constexpr int32 MaxUnreadableSavesKept = 3;

	static bool IsValidSaveSlotName(const FString& SlotName);
	static FString GetSaveGameDirectory();
	// Empty when the name or the user index is refused.
	static FString GetSaveGameFilePath(const FString& SlotName, const int32 UserIndex);

	// Plays the sound once, non-spatial, on the process audio device (the Audio module defines
	// this; link it to call it). Several plays overlap. Volume and pitch multiply the sound's own;
	// StartTime skips that many seconds. A null sound plays nothing and is not recorded; every
	// other call is recorded in FSoundPlaybackLog. Concurrency and owner are ignored, and every
	// 2D sound plays while the game is paused.
	static void PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier = 1.f, float PitchMultiplier = 1.f,
		float StartTime = 0.f, USoundConcurrency* ConcurrencySettings = nullptr, const AActor* OwningActor = nullptr, bool bIsUISound = true);
};
