/*
 * Keeps recent plays in a fixed ring under one mutex, with GTotal serving as both the running
 * count and the source of the next slot.
 */
#include "Audio/SoundPlaybackLog.h"

#include <mutex>

namespace
{
std::mutex GLogMutex;
FSoundPlayRecord GRing[FSoundPlaybackLog::Capacity];
int32 GTotal = 0;
}

void FSoundPlaybackLog::Record(const FString& SoundName, double Time)
{
	std::lock_guard<std::mutex> Lock(GLogMutex);
	FSoundPlayRecord& Entry = GRing[GTotal % Capacity];
	Entry.SoundName = SoundName;
	Entry.Time = Time;
	++GTotal;
}

TArray<FSoundPlayRecord> FSoundPlaybackLog::GetRecords()
{
	std::lock_guard<std::mutex> Lock(GLogMutex);
	TArray<FSoundPlayRecord> Records;
	const int32 Count = GTotal < Capacity ? GTotal : Capacity;
	// After 70 plays with a capacity of 64, Index runs from 6 to 69, starting at slot 6, which
	// holds the oldest surviving entry.
	for (int32 Index = GTotal - Count; Index < GTotal; ++Index)
	{
		Records.Add(GRing[Index % Capacity]);
	}
	return Records;
}

int32 FSoundPlaybackLog::GetTotalCount()
{
	std::lock_guard<std::mutex> Lock(GLogMutex);
	return GTotal;
}

void FSoundPlaybackLog::Clear()
{
	std::lock_guard<std::mutex> Lock(GLogMutex);
	for (FSoundPlayRecord& Entry : GRing)
	{
		Entry = FSoundPlayRecord();
	}
	GTotal = 0;
}
