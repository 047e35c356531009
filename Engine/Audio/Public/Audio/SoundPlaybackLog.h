#pragma once

#include "CoreMinimal.h"

// A record of the sounds asked to play, for tests: the last Capacity plays, oldest first.
struct FSoundPlayRecord
{
	FString SoundName;
	// The world's real time at the call; 0 without a world.
	double Time = 0.0;
};

class FSoundPlaybackLog
{
public:
	static constexpr int32 Capacity = 64;

	static void Record(const FString& SoundName, double Time);
	static TArray<FSoundPlayRecord> GetRecords();
	// Plays recorded since the last Clear, including those the ring has dropped.
	static int32 GetTotalCount();
	static void Clear();
};
