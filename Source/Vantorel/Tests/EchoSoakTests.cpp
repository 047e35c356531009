/*
 * Plays a long, repeatable stream of random requests on the real map and checks the game state
 * after each request and each frame. One engine and one world serve the whole run. Each request
 * picks an operation on the subsystem, then up to 15 frames pass, so requests can land inside
 * cooldowns, pending rewinds and playback. Garbage is collected at intervals, and resident memory
 * at the end is compared with a baseline taken after the first thousand requests.
 */
#include "EchoBoard.h"
#include "EchoBurst.h"
#include "EchoFigure.h"
#include "EchoLevelAsset.h"
#include "EchoSubsystem.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The second field of statm is the resident size in pages. If the file cannot be opened, the
// result is 0.
int64 ResidentBytes()
{
	std::ifstream Statm("/proc/self/statm");
	long Pages = 0;
	long Resident = 0;
	Statm >> Pages >> Resident;
	return static_cast<int64>(Resident) * static_cast<int64>(::sysconf(_SC_PAGESIZE));
}

// The invariants of the turn driver and of the run, checked after every request. Returns the
// first one broken, or an empty string.
std::string BrokenInvariant(const UEchoSubsystem& Sub, const UWorld& World)
{
	const FEchoRun& Run = Sub.Run;
	if (Sub.QueuedAction.IsSet() && !Sub.bMoveLocked)
	{
		return "a queued move without the cooldown";
	}
	if (Sub.bMoveLocked && Run.Status != EEchoStatus::Play)
	{
		return "a cooldown on a finished run";
	}
	if (Sub.bRewindPending && Run.Status != EEchoStatus::Dead && Run.Status != EEchoStatus::Timeout)
	{
		return "a pending rewind without a death or timeout";
	}
	if (Sub.bMoveLocked && !World.GetTimerManager().IsTimerActive(Sub.MoveTimer))
	{
		return "a cooldown without its timer";
	}
	if (Sub.bRewindPending && !World.GetTimerManager().IsTimerActive(Sub.RewindTimer))
	{
		return "a pending rewind without its timer";
	}
	if (Sub.bWatching != World.GetTimerManager().IsTimerActive(Sub.WatchTimer))
	{
		return "the playback flag and its timer disagree";
	}
	if (!Sub.bWatching && !Sub.WatchQueue.IsEmpty())
	{
		return "letters left without a playback";
	}
	// The checks from here on compare the run with the figures and the level, which have to match
	// only once a level is ready.
	if (!Sub.bReady)
	{
		return std::string();
	}
	// The count is compared first because the loop below indexes the figures by echo.
	if (Sub.GetEchoFigures().Num() != Run.Echoes.Num())
	{
		return "echo figures and echoes differ in number";
	}
	for (int32 Index = 0; Index < Run.Echoes.Num(); ++Index)
	{
		const AEchoFigure* Figure = Sub.GetEchoFigures()[Index].Get();
		// A figure must be hidden exactly when its echo has no position, so equal values here mean
		// that the two disagree.
		if (!IsValid(Figure) || Figure->GetEchoIndex() != Index || Figure->IsHidden() == Run.Echoes[Index].IsSet())
		{
			return "echo figure " + std::to_string(Index) + " out of step";
		}
	}
	if (!IsValid(Sub.GetPlayerFigure()) || Sub.GetPlayerFigure()->IsHidden())
	{
		return "no visible player figure";
	}
	if (Run.Echoes.Num() != Run.Recordings.Num() || Run.Echoes.Num() > FMath::Max(Sub.Level.MaxEchoes, 0))
	{
		return "echoes and recordings";
	}
	if (Run.Actions.Num() != Run.Tick || Run.Tick > Sub.Level.LoopTicks || Run.Loop < 1)
	{
		return "turn count";
	}
	const TSet<TCHAR> Open = ComputeOpenDoors(Sub.Level, Run.PlayerPos, Run.Echoes);
	if (Open.Num() != Run.OpenDoors.Num())
	{
		return "open doors";
	}
	// The sizes are already equal, so finding each door of one set in the other proves the sets
	// are the same.
	for (const TCHAR Door : Open)
	{
		if (!Run.OpenDoors.Contains(Door))
		{
			return "open doors";
		}
	}
	// An entry is a state that an undo returns to, so it has to be playable.
	if (!Sub.History.IsEmpty() && Sub.History.Last().Status != EEchoStatus::Play)
	{
		return "a finished run in the history";
	}
	if (Run.Status == EEchoStatus::Won && (Sub.WinInfo.Loops != Run.Loop || Sub.WinInfo.Moves != Sub.History.Num()))
	{
		return "the win's result";
	}
	return std::string();
}

// Random requests of every kind on the real map, across all levels, with time running between
// them. Nothing may crash, the invariants hold after every request, and what the turns make
// (bursts, echo figures) is freed again.
TEST(EchoSoak, TwentyThousandRandomRequests)
{
	const FShippedContentScope Content;
	std::string Template = (fs::temp_directory_path() / "vantorel-soak-XXXXXX").string();
	ASSERT_NE(::mkdtemp(Template.data()), nullptr);
	const fs::path SaveFolder = Template;
	std::optional<std::string> PreviousSaveDir;
	if (const char* Old = std::getenv("VANTOREL_SAVE_DIR"))
	{
		// Copied, because the pointer from getenv may not outlive the setenv below.
		PreviousSaveDir = Old;
	}
	::setenv("VANTOREL_SAVE_DIR", SaveFolder.c_str(), 1);

	UGameEngine* Engine = NewObject<UGameEngine>();
	ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main"))));
	UWorld* World = Engine->GetWorld();
	UEchoSubsystem* Sub = World->GetSubsystem<UEchoSubsystem>();
	ASSERT_NE(Sub, nullptr);
	const int32 Levels = GetLevelCount();
	ASSERT_GT(Levels, 0);

	// Fixed seeds give the same requests on each run, so a reported request number can be
	// replayed.
	std::mt19937 Random(20240611u);
	FMath::RandInit(7);
	auto Roll = [&Random](int32 Below) { return static_cast<int32>(Random() % static_cast<uint32>(Below)); };
	const EEchoAction Moves[] = {EEchoAction::Up, EEchoAction::Down, EEchoAction::Left, EEchoAction::Right, EEchoAction::Wait};

	constexpr int32 Requests = 20000;
	int64 BaselineBytes = 0;
	int32 Wins = 0;
	int32 Deaths = 0;
	for (int32 Request = 0; Request < Requests; ++Request)
	{
		// Out of 1000: 700 steps, 90 rewinds, 110 undos, 35 restarts, 25 level loads, 25 playback
		// starts and 15 stops.
		const int32 Kind = Roll(1000);
		if (Kind < 700)
		{
			Sub->RequestStep(Moves[Roll(5)]);
		}
		else if (Kind < 790)
		{
			Sub->Rewind();
		}
		else if (Kind < 900)
		{
			Sub->Undo();
		}
		else if (Kind < 935)
		{
			Sub->Restart();
		}
		else if (Kind < 960)
		{
			// Now and then a number past the last level, which is refused.
			Sub->LoadLevel(1 + Roll(Levels + 1));
			Sub->MoveDuration = Roll(5) == 0 ? 0.f : 0.11f;
			Sub->AutoRewindDelay = Roll(5) == 0 ? 0.f : 0.45f;
		}
		else if (Kind < 985)
		{
			Sub->StartWatching();
		}
		else
		{
			Sub->StopWatching();
		}
		// Counts requests after which the run is won or dead, so one win may count several times.
		// The sum is only tested for being above zero.
		Wins += Sub->Run.Status == EEchoStatus::Won ? 1 : 0;
		Deaths += Sub->Run.Status == EEchoStatus::Dead ? 1 : 0;

		// A quarter of the requests get no frame at all; the rest draw 0 to 15, at most a quarter
		// of a second.
		const int32 Frames = Roll(4) == 0 ? 0 : Roll(16);
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			Engine->Tick(1.f / 60.f);
			if (const std::string Broken = BrokenInvariant(*Sub, *World); !Broken.empty())
			{
				FAIL() << "after request " << Request << ", frame " << Frame << ": " << Broken;
			}
		}
		if (const std::string Broken = BrokenInvariant(*Sub, *World); !Broken.empty())
		{
			FAIL() << "after request " << Request << ": " << Broken;
		}
		if (Request % 500 == 499)
		{
			CollectGarbage();
		}
		if (Request == 999)
		{
			// Garbage was collected just above, since 999 % 500 is 499, so the baseline is
			// measured right after a collection, like the end value.
			BaselineBytes = ResidentBytes();
		}
	}

	// Let every burst run out, then collect.
	Sub->Restart();
	for (int32 Frame = 0; Frame < 120; ++Frame)
	{
		Engine->Tick(1.f / 60.f);
	}
	TArray<AEchoBurst*> Bursts;
	World->GetActorsOfClass(Bursts);
	EXPECT_TRUE(Bursts.IsEmpty());
	TArray<AEchoFigure*> Figures;
	World->GetActorsOfClass(Figures);
	EXPECT_EQ(Figures.Num(), 1) << "only the player's figure after a restart";
	CollectGarbage();
	const int64 EndBytes = ResidentBytes();
	EXPECT_GT(Wins + Deaths, 0) << "the random play reached the ends of runs";
#if !defined(VANTOREL_SANITIZE)
	EXPECT_LT(EndBytes - BaselineBytes, 8ll * 1024 * 1024) << "baseline " << BaselineBytes << " end " << EndBytes;
#else
	// AddressSanitizer keeps freed blocks in quarantine, so resident memory says nothing here; the
	// normal build checks the bound.
	(void)EndBytes;
	(void)BaselineBytes;
#endif

	// The engine goes down before the variable is restored and the folder removed, so a save made
	// while it closes still lands in the test folder.
	Engine->Shutdown();
	CollectGarbage();
	if (PreviousSaveDir)
	{
		::setenv("VANTOREL_SAVE_DIR", PreviousSaveDir->c_str(), 1);
	}
	else
	{
		::unsetenv("VANTOREL_SAVE_DIR");
	}
	std::error_code Ignored;
	fs::remove_all(SaveFolder, Ignored);
}
} // namespace
