// The levels the game ships, read from Content/Vantorel/Levels/DA_Level_NN.json: each must
// load, be won by its stored solution, and need every echo that solution uses.

#include "EchoTestHelpers.h"
#include "SolutionReplay.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_set>

using namespace EchoTest;

namespace
{
namespace fs = std::filesystem;
using FJson = nlohmann::json;

constexpr int32 MinLevels = 12;
constexpr int32 MinSide = 5;
constexpr int32 MaxWidth = 15;
constexpr int32 MaxHeight = 11;
constexpr size_t MaxHintLength = 100;

fs::path LevelsDir()
{
	if (const char* ContentDir = std::getenv("VANTOREL_CONTENT_DIR"); ContentDir && *ContentDir)
	{
		return fs::path(ContentDir) / "Vantorel" / "Levels";
	}
	// Source/VantorelCore/Tests/ -> the repository's Content.
	return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Content" / "Vantorel" / "Levels";
}

struct FShippedFile
{
	std::string FileName;
	// The number in the file name; 0 when the name does not have the level form.
	int32 Number = 0;
	FJson Json;
};

void PrintTo(const FShippedFile& File, std::ostream* Os) { *Os << File.FileName; }

// Every DA_Level_*.json, in file-name number order; read once.
const std::vector<FShippedFile>& ShippedFiles()
{
	static const std::vector<FShippedFile> Files = []
	{
		std::vector<FShippedFile> Out;
		std::error_code Error;
		const std::regex Pattern("DA_Level_([0-9]+)\\.json");
		for (const fs::directory_entry& Entry : fs::directory_iterator(LevelsDir(), Error))
		{
			const std::string Name = Entry.path().filename().string();
			if (Name.rfind("DA_Level_", 0) != 0 || Entry.path().extension() != ".json")
			{
				continue;
			}
			FShippedFile File;
			File.FileName = Name;
			std::smatch Match;
			if (std::regex_match(Name, Match, Pattern) && Match[1].length() < 6)
			{
				File.Number = std::stoi(Match[1].str());
			}
			std::ifstream Stream(Entry.path(), std::ios::binary);
			std::stringstream Text;
			Text << Stream.rdbuf();
			File.Json = FJson::parse(Text.str(), nullptr, false);
			Out.push_back(std::move(File));
		}
		std::sort(Out.begin(), Out.end(), [](const FShippedFile& A, const FShippedFile& B) { return std::tie(A.Number, A.FileName) < std::tie(B.Number, B.FileName); });
		return Out;
	}();
	return Files;
}

const FJson* Member(const FJson& Object, const char* Key)
{
	if (!Object.is_object())
	{
		return nullptr;
	}
	const auto It = Object.find(Key);
	return It == Object.end() ? nullptr : &*It;
}

FString JsonString(const FJson& Value) { return FString::FromUTF8(Value.get_ref<const std::string&>()); }

bool ReadStringArray(const FJson* Value, TArray<FString>& Out)
{
	if (!Value || !Value->is_array())
	{
		return false;
	}
	for (const FJson& Item : *Value)
	{
		if (!Item.is_string())
		{
			return false;
		}
		Out.Add(JsonString(Item));
	}
	return true;
}

bool ReadText(const FJson& Def, const char* Key, FText& Out, std::string& Error)
{
	if (const FJson* Value = Member(Def, Key))
	{
		if (!Value->is_string())
		{
			Error = std::string(Key) + " is not a string";
			return false;
		}
		Out = FText::FromString(JsonString(*Value));
	}
	return true;
}

bool ReadInt(const FJson& Def, const char* Key, int32& Out, std::string& Error)
{
	if (const FJson* Value = Member(Def, Key))
	{
		if (!Value->is_number_integer())
		{
			Error = std::string(Key) + " is not an integer";
			return false;
		}
		Out = Value->get<int32>();
	}
	return true;
}

// The "Def" object as the level asset holds it; absent keys keep the record's defaults. False,
// with the reason, when a key has the wrong type or Map is missing.
bool ReadDef(const FJson& Def, FEchoLevelDef& Out, std::string& Error)
{
	if (!Def.is_object())
	{
		Error = "Def is not an object";
		return false;
	}
	if (!ReadText(Def, "Name", Out.Name, Error) || !ReadText(Def, "Hint", Out.Hint, Error) || !ReadInt(Def, "LoopTicks", Out.LoopTicks, Error)
		|| !ReadInt(Def, "MaxEchoes", Out.MaxEchoes, Error))
	{
		return false;
	}
	if (!ReadStringArray(Member(Def, "Map"), Out.Map))
	{
		Error = "Map is not a list of strings";
		return false;
	}
	if (const FJson* Links = Member(Def, "Links"))
	{
		if (!Links->is_object())
		{
			Error = "Links is not an object";
			return false;
		}
		for (const auto& [Key, Value] : Links->items())
		{
			if (!Value.is_string())
			{
				Error = "Links value is not a string";
				return false;
			}
			Out.Links.Add(FString::FromUTF8(Key), JsonString(Value));
		}
	}
	if (Member(Def, "Solution") && !ReadStringArray(Member(Def, "Solution"), Out.Solution))
	{
		Error = "Solution is not a list of strings";
		return false;
	}
	return true;
}

// One shipped level, read and compiled; a file that fails fails the calling test.
struct FShipped
{
	FEchoLevelDef Def;
	FEchoLevel Level;
	int32 LevelNumber = 0;
};

FShipped LoadShipped(const FShippedFile& File)
{
	FShipped Out;
	const FJson& Json = File.Json;
	if (Json.is_discarded())
	{
		ADD_FAILURE() << "not valid JSON";
		return Out;
	}
	const FJson* Class = Member(Json, "Class");
	EXPECT_TRUE(Class && Class->is_string() && Class->get<std::string>() == "EchoLevelAsset") << "Class must be \"EchoLevelAsset\"";
	const FJson* Number = Member(Json, "LevelNumber");
	if (Number && Number->is_number_integer())
	{
		Out.LevelNumber = Number->get<int32>();
	}
	else
	{
		ADD_FAILURE() << "LevelNumber is missing or not an integer";
	}
	const FJson* Def = Member(Json, "Def");
	std::string Error = "Def is missing";
	if (!Def || !ReadDef(*Def, Out.Def, Error))
	{
		ADD_FAILURE() << Error;
		return Out;
	}
	FString ParseError;
	EXPECT_TRUE(ParseLevel(Out.Def, Out.Level, &ParseError)) << ParseError.ToUTF8();
	return Out;
}

// Can the player win the first loop, where no echo walks? Breadth-first over every run the
// rules reach from the start: player cell, turn and open doors.
bool CanWinFirstLoop(const FEchoLevel& Level)
{
	std::set<std::tuple<int32, int32, int32, std::string>> Seen;
	std::deque<FEchoRun> Queue;
	Queue.push_back(InitRun(Level));
	while (!Queue.empty())
	{
		const FEchoRun Run = std::move(Queue.front());
		Queue.pop_front();
		for (const EEchoAction Action : {EEchoAction::Up, EEchoAction::Down, EEchoAction::Left, EEchoAction::Right, EEchoAction::Wait})
		{
			FEchoRun Next = Run;
			Step(Level, Next, Action);
			if (Next.Status == EEchoStatus::Won)
			{
				return true;
			}
			if (Next.Status == EEchoStatus::Play && Seen.emplace(Next.PlayerPos.X, Next.PlayerPos.Y, Next.Tick, OpenString(Next.OpenDoors)).second)
			{
				Queue.push_back(std::move(Next));
			}
		}
	}
	return false;
}

// Can the player win one loop beside NumHelpers helpers that go anywhere? A helper steps any
// way each turn (doors and walls as for everyone), stands still, or drops out at any turn: all
// an echo can do and more, since an echo is held to one recording. So false here means that no
// loop with that many echoes or fewer can be won, whatever was recorded before it.
bool CanWinBesideHelpers(const FEchoLevel& Level, int32 NumHelpers)
{
	using FFigures = std::vector<TOptional<FIntPoint>>;
	const auto CellCode = [&Level](const TOptional<FIntPoint>& Cell) -> uint64 { return Cell.IsSet() ? uint64(Cell->Y * Level.Width + Cell->X + 1) : 0; };
	const auto Key = [&CellCode](const FIntPoint& Player, const FFigures& Helpers)
	{
		uint64 Packed = CellCode(Player);
		for (const TOptional<FIntPoint>& Helper : Helpers)
		{
			Packed = (Packed << 8) | CellCode(Helper);
		}
		return Packed;
	};
	// Helpers are interchangeable: keep them in cell order.
	const auto Canonical = [&CellCode](FFigures& Helpers)
	{
		std::sort(Helpers.begin(), Helpers.end(), [&CellCode](const TOptional<FIntPoint>& A, const TOptional<FIntPoint>& B) { return CellCode(A) < CellCode(B); });
	};
	if (Level.Width * Level.Height >= 255 || NumHelpers > 6)
	{
		ADD_FAILURE() << "level too large for the helper search";
		return false;
	}

	struct FState
	{
		FIntPoint Player;
		FFigures Helpers;
	};
	std::vector<FState> Frontier{{Level.Start, FFigures(static_cast<size_t>(NumHelpers), TOptional<FIntPoint>(Level.Start))}};
	// A state met again later has no more choices than before and fewer turns left.
	std::unordered_set<uint64> Seen{Key(Frontier[0].Player, Frontier[0].Helpers)};
	for (int32 Tick = 0; Tick < Level.LoopTicks && !Frontier.empty(); ++Tick)
	{
		std::vector<FState> Next;
		for (const FState& State : Frontier)
		{
			TArray<TOptional<FIntPoint>> Echoes;
			for (const TOptional<FIntPoint>& Helper : State.Helpers)
			{
				Echoes.Add(Helper);
			}
			const TSet<TCHAR> Open = ComputeOpenDoors(Level, State.Player, Echoes);
			std::vector<std::vector<TOptional<FIntPoint>>> Choices;
			for (const TOptional<FIntPoint>& Helper : State.Helpers)
			{
				std::vector<TOptional<FIntPoint>> Options{TOptional<FIntPoint>()};
				if (Helper.IsSet())
				{
					for (const EEchoAction Action : {EEchoAction::Up, EEchoAction::Down, EEchoAction::Left, EEchoAction::Right, EEchoAction::Wait})
					{
						const FIntPoint To = TryMove(Level, Open, *Helper, Action);
						const TOptional<FIntPoint> Option = GetTile(Level, To.X, To.Y) == u'^' ? TOptional<FIntPoint>() : TOptional<FIntPoint>(To);
						if (std::find(Options.begin(), Options.end(), Option) == Options.end())
						{
							Options.push_back(Option);
						}
					}
				}
				Choices.push_back(std::move(Options));
			}
			for (const EEchoAction Action : {EEchoAction::Up, EEchoAction::Down, EEchoAction::Left, EEchoAction::Right, EEchoAction::Wait})
			{
				const FIntPoint Player = TryMove(Level, Open, State.Player, Action);
				const TCHAR Tile = GetTile(Level, Player.X, Player.Y);
				if (Tile == u'^')
				{
					continue;
				}
				if (Tile == u'E')
				{
					return true;
				}
				if (Tick + 1 >= Level.LoopTicks)
				{
					continue;
				}
				// Every combination of the helpers' choices.
				std::vector<size_t> Pick(Choices.size(), 0);
				for (;;)
				{
					FFigures Helpers;
					for (size_t Index = 0; Index < Choices.size(); ++Index)
					{
						Helpers.push_back(Choices[Index][Pick[Index]]);
					}
					Canonical(Helpers);
					if (Seen.insert(Key(Player, Helpers)).second)
					{
						Next.push_back({Player, std::move(Helpers)});
					}
					size_t Digit = 0;
					while (Digit < Pick.size() && ++Pick[Digit] == Choices[Digit].size())
					{
						Pick[Digit++] = 0;
					}
					if (Digit == Pick.size())
					{
						break;
					}
				}
			}
		}
		Frontier = std::move(Next);
	}
	return false;
}

int32 CountTiles(const FEchoLevel& Level, TCHAR Tile)
{
	int32 Count = 0;
	for (const FString& Row : Level.Rows)
	{
		for (const TCHAR C : Row.GetStdString())
		{
			Count += C == Tile ? 1 : 0;
		}
	}
	return Count;
}

class ShippedLevel : public testing::TestWithParam<FShippedFile>
{
protected:
	void SetUp() override
	{
		Shipped = LoadShipped(GetParam());
		ASSERT_FALSE(HasFailure()) << GetParam().FileName << " did not load";
	}

	FShipped Shipped;
};

std::string FileTestName(const testing::TestParamInfo<FShippedFile>& Info)
{
	std::string Name = Info.param.FileName.substr(0, Info.param.FileName.find('.'));
	for (char& C : Name)
	{
		C = std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
	}
	return Name;
}
} // namespace

TEST(ShippedLevels, AreNumberedFromOneWithoutGaps)
{
	const std::vector<FShippedFile>& Files = ShippedFiles();
	ASSERT_GE(static_cast<int32>(Files.size()), MinLevels) << "levels looked for in " << LevelsDir();
	for (size_t Index = 0; Index < Files.size(); ++Index)
	{
		// The game loads level n by its two-digit, zero-padded name, so level 7 is DA_Level_07.
		const int32 Expected = static_cast<int32>(Index) + 1;
		EXPECT_EQ(Files[Index].FileName, FString::Printf(u"DA_Level_%02d.json", Expected).ToUTF8());
	}
}

TEST_P(ShippedLevel, IsAWellFormedLevelAsset)
{
	const FEchoLevelDef& Def = Shipped.Def;
	const FEchoLevel& Level = Shipped.Level;
	EXPECT_EQ(Shipped.LevelNumber, GetParam().Number);

	EXPECT_FALSE(Def.Name.IsEmpty());
	const std::string Hint = Def.Hint.ToString().ToUTF8();
	EXPECT_FALSE(Hint.empty());
	EXPECT_LE(Hint.size(), MaxHintLength) << Hint;
	// One sentence: a single full stop, at the end.
	EXPECT_TRUE(!Hint.empty() && Hint.back() == '.' && Hint.find_first_of(".!?") == Hint.size() - 1) << Hint;

	EXPECT_GE(Level.Width, MinSide);
	EXPECT_LE(Level.Width, MaxWidth);
	EXPECT_GE(Level.Height, MinSide);
	EXPECT_LE(Level.Height, MaxHeight);
	EXPECT_GE(Level.LoopTicks, 1);
	EXPECT_GE(Level.MaxEchoes, 0);

	EXPECT_EQ(CountTiles(Level, u'S'), 1);
	EXPECT_EQ(CountTiles(Level, u'E'), 1);
	for (int32 Y = 0; Y < Level.Height; ++Y)
	{
		for (const TCHAR C : Level.Rows[Y].GetStdString())
		{
			EXPECT_NE(FString(u"#. SE^abcdABCD1234").GetStdString().find(C), std::u16string::npos) << "unknown tile '" << static_cast<char>(C) << "' in row " << Y;
		}
	}
	// Every link names a plate of the grid; a plate's own door needs no link.
	for (const auto& Link : Def.Links)
	{
		EXPECT_TRUE(Link.Key.Len() == 1 && Level.Plates.Contains(Link.Key[0])) << "link for " << Link.Key.ToUTF8();
	}
}

TEST_P(ShippedLevel, StoredSolutionWinsOnItsLastLetter)
{
	const FEchoLevel& Level = Shipped.Level;
	const TArray<FString>& Solution = Shipped.Def.Solution;
	ASSERT_FALSE(Solution.IsEmpty());
	for (int32 Index = 0; Index < Solution.Num(); ++Index)
	{
		const std::string Letters = Solution[Index].ToUTF8();
		// One string per loop: it fits the loop, and every letter is a turn.
		EXPECT_GE(Solution[Index].Len(), 1) << "loop " << Index + 1;
		EXPECT_LE(Solution[Index].Len(), Level.LoopTicks) << "loop " << Index + 1;
		EXPECT_EQ(Letters.find_first_not_of("UDLRW"), std::string::npos) << "loop " << Index + 1 << ": " << Letters;
	}

	const EchoReplay::FReplayResult Result = EchoReplay::ReplaySolution(Level, Solution);
	EXPECT_TRUE(Result.Won()) << "ended in loop " << Result.Run.Loop << " with status " << testing::PrintToString(Result.Run.Status);
	EXPECT_EQ(Result.Run.Loop, Solution.Num());
	EXPECT_EQ(Result.Used, Result.Total) << "letters left over after the win";
	EXPECT_EQ(Result.Deaths, 0);
}

TEST_P(ShippedLevel, NeedsEveryEchoItAllows)
{
	const FEchoLevel& Level = Shipped.Level;
	const int32 Loops = Shipped.Def.Solution.Num();
	// The level keeps exactly as many echoes as its solution needs, no spare one to cheat with.
	EXPECT_EQ(Level.MaxEchoes, std::max(Loops - 1, 0));
	if (Level.MaxEchoes == 0)
	{
		EXPECT_TRUE(CanWinFirstLoop(Level));
		return;
	}
	EXPECT_FALSE(CanWinFirstLoop(Level)) << "won in the first loop, without an echo";
	if (Loops >= 3)
	{
		EXPECT_FALSE(CanWinBesideHelpers(Level, Loops - 2)) << "can be won with fewer than " << Loops - 1 << " echoes";
		EXPECT_TRUE(CanWinBesideHelpers(Level, Loops - 1));
	}
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedLevel, testing::ValuesIn(ShippedFiles()), FileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedLevel);

// The replay follows the playback's rules for separators, time-outs and deaths.
TEST(SolutionReplay, ClosesLoopsAsThePlaybackDoes)
{
	// Plate "a" two cells left of the start holds door "A" two cells to its right; spikes below
	// the start. Loops of four turns, two echoes.
	const FEchoLevel Level = MakeLevel({"#######", "#a.S.AE#", "#..^...#", "#######"}, 4, 2);
	const struct
	{
		std::vector<const char*> Solution;
		bool bWon;
		int32 Loop;
		int32 Deaths;
		int32 Timeouts;
		int32 Dropped;
		int32 Recordings;
		int32 Unused;
	} Cases[] = {
		{{"LL", "RRRR"}, true, 2, 0, 0, 0, 1, 0},       // a separator closes the loop into an echo
		{{"LLWW", "RRRR"}, true, 2, 0, 1, 1, 1, 0},     // a full loop times out; the separator then finds turn 0
		{{"LLWW|", "RRRR"}, true, 2, 0, 1, 2, 1, 0},    // so does one inside a string
		{{"|LL", "RRRR"}, true, 2, 0, 0, 1, 1, 0},      // nothing to close before the first turn
		{{"D", "LL", "RRRR"}, true, 3, 1, 0, 1, 1, 0},  // a death is thrown away, not recorded
		{{"DLL", "RRRR"}, true, 3, 1, 0, 0, 1, 0},      // the letters after a death play in the next loop
		{{"LL", "RRRRWR"}, true, 2, 0, 0, 0, 1, 2},     // the win stops the playback
		{{"LLxu", "RRRR"}, true, 2, 0, 0, 0, 1, 0},     // other characters are skipped
		{{"LL", "LL", "RRRR"}, true, 3, 0, 0, 0, 2, 0}, // both loops walk beside the last one
		{{"RRRR"}, false, 2, 0, 1, 0, 1, 0},            // alone, the door stays shut
	};
	for (const auto& Case : Cases)
	{
		TArray<FString> Solution;
		std::string Label;
		for (const char* Loop : Case.Solution)
		{
			Solution.Add(FString(Loop));
			Label += std::string(Loop) + " ";
		}
		SCOPED_TRACE(Label);
		const EchoReplay::FReplayResult Result = EchoReplay::ReplaySolution(Level, Solution);
		EXPECT_EQ(Result.Won(), Case.bWon);
		EXPECT_EQ(Result.Run.Loop, Case.Loop);
		EXPECT_EQ(Result.Deaths, Case.Deaths);
		EXPECT_EQ(Result.Timeouts, Case.Timeouts);
		EXPECT_EQ(Result.DroppedSeparators, Case.Dropped);
		EXPECT_EQ(Result.Run.Recordings.Num(), Case.Recordings);
		EXPECT_EQ(Result.Total - Result.Used, Case.Unused);
	}
}
