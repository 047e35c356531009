#pragma once

#include "CoreMinimal.h"

// How the passes of a frame are timed.
enum class ERenderPassTiming : uint8
{
	Off,
	// GL timer queries: the driver's own clock of each pass's work, without stalling the frame.
	TimerQueries,
	// A finish before and after each pass, timed by the CPU clock (every driver has it; the
	// frame runs slower for the stalls).
	FinishAndClock,
};

// Times GL passes of a frame, one pass at a time, by index (0 to NumPasses - 1). Make it, use it
// and free it (Release or the destructor) with the same GL context current.
class FRenderPassTimer
{
public:
	explicit FRenderPassTimer(int32 InNumPasses);
	~FRenderPassTimer();
	FRenderPassTimer(const FRenderPassTimer&) = delete;
	FRenderPassTimer& operator=(const FRenderPassTimer&) = delete;

	// TimerQueries falls back to FinishAndClock when the driver counts no time, and on a software
	// rasteriser, whose queries span the work of the passes around them.
	void SetMode(ERenderPassTiming InMode);
	ERenderPassTiming GetMode() const { return Mode; }

	// A pass's work runs between Begin and End; passes do not nest. Nothing when Off.
	void Begin(int32 Pass);
	void End();
	// Waits for the timed work and gives each pass's milliseconds since the last Resolve (0 for
	// passes that did not run). With FinishAndClock, OutCpuMilliseconds gets the CPU time the whole
	// process spent in each pass, every driver thread included (a software rasteriser's cost on
	// a busy machine); with queries it is 0.
	void Resolve(TArray<double>& OutMilliseconds, TArray<double>* OutCpuMilliseconds = nullptr);
	// Frees the queries.
	void Release();

private:
	struct FRecord
	{
		int32 Pass = 0;
		uint32 Query = 0;
	};

	int32 NumPasses = 0;
	ERenderPassTiming Mode = ERenderPassTiming::Off;
	int32 OpenPass = -1;
	double OpenSince = 0.0;
	double OpenSinceCpu = 0.0;
	TArray<double> Clocked;
	TArray<double> ClockedCpu;
	TArray<FRecord> Records;
	TArray<uint32> FreeQueries;
};

// Times one pass while it lives.
class FRenderPassScope
{
public:
	FRenderPassScope(FRenderPassTimer& InTimer, int32 Pass) : Timer(InTimer) { Timer.Begin(Pass); }
	~FRenderPassScope() { Timer.End(); }
	FRenderPassScope(const FRenderPassScope&) = delete;
	FRenderPassScope& operator=(const FRenderPassScope&) = delete;

private:
	FRenderPassTimer& Timer;
};
