/*
 * Measures how long each render pass takes, by GL timer queries or by draining the GPU and reading
 * clocks. Begin opens a pass and End closes it; one pass is open at a time. Resolve then hands out
 * the totals since the previous Resolve and starts over. Query names go from the records back to a
 * free list, so later frames reuse them. A current GL context is needed for the calls that touch
 * queries, the destructor included.
 */
#include <epoxy/gl.h>

#include "Rendering/RenderPassTimer.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace
{
double NowMilliseconds()
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sums the time of all the process's threads, so it can grow faster than the wall clock.
double ProcessCpuMilliseconds()
{
	timespec Time{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Time);
	return static_cast<double>(Time.tv_sec) * 1000.0 + static_cast<double>(Time.tv_nsec) / 1.0e6;
}

bool IsSoftwareRasterizer()
{
	const char* Renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
	return Renderer && (std::strstr(Renderer, "llvmpipe") || std::strstr(Renderer, "softpipe") || std::strstr(Renderer, "SWR"));
}
} // namespace

FRenderPassTimer::FRenderPassTimer(int32 InNumPasses) : NumPasses(InNumPasses)
{
	Clocked.SetNum(NumPasses);
	ClockedCpu.SetNum(NumPasses);
}

FRenderPassTimer::~FRenderPassTimer()
{
	Release();
}

void FRenderPassTimer::SetMode(ERenderPassTiming InMode)
{
	if (InMode == ERenderPassTiming::TimerQueries)
	{
		GLint Bits = 0;
		glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &Bits);
		// Zero counter bits mean the driver's queries measure nothing, so the clock takes over.
		if (Bits <= 0 || IsSoftwareRasterizer())
		{
			InMode = ERenderPassTiming::FinishAndClock;
		}
	}
	Mode = InMode;
}

void FRenderPassTimer::Begin(int32 Pass)
{
	if (Mode == ERenderPassTiming::Off || Pass < 0 || Pass >= NumPasses)
	{
		return;
	}
	// GL allows one active GL_TIME_ELAPSED query, so the previous pass is closed first.
	End();
	OpenPass = Pass;
	if (Mode == ERenderPassTiming::FinishAndClock)
	{
		// Waits for earlier commands, which would otherwise be charged to this pass.
		glFinish();
		OpenSince = NowMilliseconds();
		OpenSinceCpu = ProcessCpuMilliseconds();
		return;
	}
	FRecord Record;
	Record.Pass = Pass;
	if (FreeQueries.IsEmpty())
	{
		glGenQueries(1, &Record.Query);
	}
	else
	{
		Record.Query = FreeQueries.Pop();
	}
	glBeginQuery(GL_TIME_ELAPSED, Record.Query);
	Records.Add(Record);
}

void FRenderPassTimer::End()
{
	if (OpenPass < 0)
	{
		return;
	}
	if (Mode == ERenderPassTiming::FinishAndClock)
	{
		// Waits for the pass's own commands before the clock is read.
		glFinish();
		Clocked[OpenPass] += NowMilliseconds() - OpenSince;
		ClockedCpu[OpenPass] += ProcessCpuMilliseconds() - OpenSinceCpu;
	}
	else
	{
		glEndQuery(GL_TIME_ELAPSED);
	}
	OpenPass = -1;
}

void FRenderPassTimer::Resolve(TArray<double>& OutMilliseconds, TArray<double>* OutCpuMilliseconds)
{
	End();
	OutMilliseconds = Clocked;
	if (OutCpuMilliseconds)
	{
		*OutCpuMilliseconds = ClockedCpu;
	}
	for (int32 Pass = 0; Pass < NumPasses; ++Pass)
	{
		Clocked[Pass] = 0.0;
		ClockedCpu[Pass] = 0.0;
	}
	for (const FRecord& Record : Records)
	{
		GLuint64 Nanoseconds = 0;
		// Blocks until the GPU has finished the query.
		glGetQueryObjectui64v(Record.Query, GL_QUERY_RESULT, &Nanoseconds);
		// Added, not assigned: a pass opened twice, at 2 ms and 3 ms, reports 5 ms.
		OutMilliseconds[Record.Pass] += static_cast<double>(Nanoseconds) / 1.0e6;
		FreeQueries.Add(Record.Query);
	}
	Records.Reset();
}

void FRenderPassTimer::Release()
{
	// Closes an open query before its name is deleted.
	End();
	for (const FRecord& Record : Records)
	{
		FreeQueries.Add(Record.Query);
	}
	Records.Reset();
	if (!FreeQueries.IsEmpty())
	{
		glDeleteQueries(FreeQueries.Num(), FreeQueries.GetData());
		FreeQueries.Reset();
	}
}
