// The save game reader and the property JSON reader under it: the input is the slot file.
//
// Every input: loading gives a save game and no report, or null and exactly one report. A save
// that loads is written over and reads back the same; one that does not is kept aside byte for
// byte at the next write, with one report, and the new save loads. The game's own save class
// and one with a property of every kind the reader knows are both here, so seeds name either.
//
// Run: SaveGameFuzz -max_total_time=60 <scratch dir> Fuzz/Seeds/SaveGameFuzz
#include "FuzzSupport.h"

#include "EchoGameTypes.h"
#include "GameFramework/SaveGame.h"
#include "Kismet/GameplayStatics.h"
#include "Materials/MaterialInterface.h"
#include "Misc/App.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"
#include "VantorelSaveGame.h"

#include <cstdlib>

namespace
{
namespace fs = std::filesystem;

struct FFuzzInner
{
	int32 Count = 0;
	TArray<FString> Names;
	TOptional<FVector> Where;
};
} // namespace

DECLARE_STRUCT_REFLECTION(FFuzzInner)

namespace
{
// One property of every kind the reader handles.
class UFuzzEverySave : public USaveGame
{
	DECLARE_CLASS(UFuzzEverySave, USaveGame)
public:
	bool bFlag = false;
	int8 Int8 = 0;
	uint8 UInt8 = 0;
	int16 Int16 = 0;
	uint16 UInt16 = 0;
	int32 Int32 = 0;
	uint32 UInt32 = 0;
	int64 Int64 = 0;
	uint64 UInt64 = 0;
	float Float = 0.f;
	double Double = 0.0;
	TCHAR Letter = u'a';
	FString Text;
	FText Label;
	FName Key;
	EMaterialShadingModel Model = EMaterialShadingModel::Lit;
	EEchoCue Cue = EEchoCue::Rewind;
	TArray<int32> Numbers;
	TArray<TArray<FString>> Rows;
	TSet<FString> Tags;
	TOptional<int32> Maybe;
	TMap<FString, int32> ByName;
	TMap<int32, FEchoBest> Best;
	TMap<TCHAR, FString> ByLetter;
	TMap<EMaterialShadingModel, float> ByModel;
	TMap<uint8, bool> Small;
	FVector Vector = FVector::ZeroVector;
	FVector2D Vector2D = FVector2D::ZeroVector;
	FRotator Rotator = FRotator::ZeroRotator;
	FLinearColor Color = FLinearColor::White;
	FIntPoint Cell = FIntPoint(0, 0);
	FFuzzInner Inner;
	TArray<FFuzzInner> Inners;
	TObjectPtr<UMaterialInterface> Material;
	UObject* Anything = nullptr;
	TSubclassOf<USaveGame> SaveClass;
	int32 Scratch = 0;
};
} // namespace

IMPLEMENT_STRUCT_REFLECTION(FFuzzInner, "FuzzInner")
{
	Struct.Property(TEXT("Count"), &FFuzzInner::Count).Property(TEXT("Names"), &FFuzzInner::Names).Property(TEXT("Where"), &FFuzzInner::Where);
}

IMPLEMENT_CLASS(UFuzzEverySave)
{
	Class.Property(TEXT("bFlag"), &UFuzzEverySave::bFlag)
		.Property(TEXT("Int8"), &UFuzzEverySave::Int8)
		.Property(TEXT("UInt8"), &UFuzzEverySave::UInt8)
		.Property(TEXT("Int16"), &UFuzzEverySave::Int16)
		.Property(TEXT("UInt16"), &UFuzzEverySave::UInt16)
		.Property(TEXT("Int32"), &UFuzzEverySave::Int32)
		.Property(TEXT("UInt32"), &UFuzzEverySave::UInt32)
		.Property(TEXT("Int64"), &UFuzzEverySave::Int64)
		.Property(TEXT("UInt64"), &UFuzzEverySave::UInt64)
		.Property(TEXT("Float"), &UFuzzEverySave::Float)
		.Property(TEXT("Double"), &UFuzzEverySave::Double)
		.Property(TEXT("Letter"), &UFuzzEverySave::Letter)
		.Property(TEXT("Text"), &UFuzzEverySave::Text)
		.Property(TEXT("Label"), &UFuzzEverySave::Label)
		.Property(TEXT("Key"), &UFuzzEverySave::Key)
		.Property(TEXT("Model"), &UFuzzEverySave::Model)
		.Property(TEXT("Cue"), &UFuzzEverySave::Cue)
		.Property(TEXT("Numbers"), &UFuzzEverySave::Numbers)
		.Property(TEXT("Rows"), &UFuzzEverySave::Rows)
		.Property(TEXT("Tags"), &UFuzzEverySave::Tags)
		.Property(TEXT("Maybe"), &UFuzzEverySave::Maybe)
		.Property(TEXT("ByName"), &UFuzzEverySave::ByName)
		.Property(TEXT("Best"), &UFuzzEverySave::Best)
		.Property(TEXT("ByLetter"), &UFuzzEverySave::ByLetter)
		.Property(TEXT("ByModel"), &UFuzzEverySave::ByModel)
		.Property(TEXT("Small"), &UFuzzEverySave::Small)
		.Property(TEXT("Vector"), &UFuzzEverySave::Vector)
		.Property(TEXT("Vector2D"), &UFuzzEverySave::Vector2D)
		.Property(TEXT("Rotator"), &UFuzzEverySave::Rotator)
		.Property(TEXT("Color"), &UFuzzEverySave::Color)
		.Property(TEXT("Cell"), &UFuzzEverySave::Cell)
		.Property(TEXT("Inner"), &UFuzzEverySave::Inner)
		.Property(TEXT("Inners"), &UFuzzEverySave::Inners)
		.Property(TEXT("Material"), &UFuzzEverySave::Material)
		.Property(TEXT("Anything"), &UFuzzEverySave::Anything)
		.Property(TEXT("SaveClass"), &UFuzzEverySave::SaveClass)
		.Property(TEXT("Scratch"), &UFuzzEverySave::Scratch, CPF_Transient);
}

namespace
{
const FString Slot(TEXT("Vantorel"));

fs::path SaveFolder()
{
	return FuzzSupport::ScratchFolder() / "SaveGames";
}

// What the slot file holds, as the writer would put it.
std::string Exported(USaveGame* Save)
{
	nlohmann::ordered_json Properties;
	ExportObjectProperties(Save, Properties);
	return Properties.dump();
}

int32 FilesInFolder()
{
	int32 Count = 0;
	std::error_code Error;
	for (fs::directory_iterator It(SaveFolder(), Error), End; !Error && It != End; It.increment(Error))
	{
		++Count;
	}
	return Count;
}

fs::path KeptFile()
{
	std::error_code Error;
	for (fs::directory_iterator It(SaveFolder(), Error), End; !Error && It != End; It.increment(Error))
	{
		if (It->path().filename().string().rfind("Vantorel.sav.unreadable-", 0) == 0)
		{
			return It->path();
		}
	}
	return fs::path();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FuzzSupport::MakeContentFolder({});
	// The game's project, as its main names it: the save folder is then $VANTOREL_SAVE_DIR.
	FApp::SetProjectName(FString(TEXT("Vantorel")));
	::setenv("VANTOREL_SAVE_DIR", SaveFolder().c_str(), 1);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	std::error_code Ignored;
	fs::remove_all(SaveFolder(), Ignored);
	fs::create_directories(SaveFolder());
	const fs::path SlotFile = SaveFolder() / "Vantorel.sav";
	FuzzSupport::WriteFile(SlotFile, Data, Size);
	const std::string Input(reinterpret_cast<const char*>(Data), Size);

	USaveGame* Loaded = nullptr;
	{
		FuzzSupport::FReports Reports;
		Loaded = UGameplayStatics::LoadGameFromSlot(Slot, 0);
		FUZZ_CHECK(Loaded ? Reports.Num() == 0 : Reports.Num() == 1);
		FUZZ_CHECK(!Loaded || Loaded->IsA(USaveGame::StaticClass()));
		FUZZ_CHECK(!Loaded || Reports.Num() == 0);
	}
	{
		// The game's own start: whatever the slot holds, it plays on.
		FuzzSupport::FReports Reports;
		FUZZ_CHECK(LoadOrCreateSave() != nullptr);
	}

	FuzzSupport::FReports Reports;
	if (Loaded)
	{
		// Written over, and read back the same.
		const std::string Before = Exported(Loaded);
		FUZZ_CHECK(UGameplayStatics::SaveGameToSlot(Loaded, Slot, 0));
		FUZZ_CHECK(Reports.Num() == 0);
		FUZZ_CHECK(FilesInFolder() == 1);
		USaveGame* Again = UGameplayStatics::LoadGameFromSlot(Slot, 0);
		FUZZ_CHECK(Again && Again->GetClass() == Loaded->GetClass());
		FUZZ_CHECK(Exported(Again) == Before);
	}
	else
	{
		// Kept aside whole, said once, and the new save in its place.
		USaveGame* Fresh = UGameplayStatics::CreateSaveGameObject(UVantorelSaveGame::StaticClass());
		FUZZ_CHECK(UGameplayStatics::SaveGameToSlot(Fresh, Slot, 0));
		FUZZ_CHECK(Reports.Num() == 1);
		const fs::path Kept = KeptFile();
		FUZZ_CHECK(!Kept.empty());
		FUZZ_CHECK(FuzzSupport::ReadFile(Kept) == Input);
		FUZZ_CHECK(FilesInFolder() == 2);
		FUZZ_CHECK(Cast<UVantorelSaveGame>(UGameplayStatics::LoadGameFromSlot(Slot, 0)) != nullptr);
		FUZZ_CHECK(Reports.Num() == 1);
	}
	FuzzSupport::ForgetEverything();
	return 0;
}
