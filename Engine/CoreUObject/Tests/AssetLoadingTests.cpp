/*
 * Checks how an object path such as "/Game/Things/A.A" becomes one shared object in memory, and
 * what is returned and reported when it can't. Small reflected classes serve as the assets. The
 * fixture gives each test an empty content folder; tests write JSON or custom files into it and
 * load them through StaticLoadObject, LoadObject or a soft pointer. Loaded paths, remembered
 * misses, the content folder and the registrations outlive a single test, so TearDown resets the
 * paths and restores the folder, while registrations stay. Failures are observed by capturing
 * engine reports in a scope.
 */
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{
// The main asset class. Its default Count of 1 and empty Label differ from what the tests put in
// files, so a property that was not read shows up as a wrong value.
class UAssetTestThing : public UObject
{
	DECLARE_CLASS(UAssetTestThing, UObject)
public:
	int32 Count = 1;
	FString Label;
	TArray<int32> Numbers;
	TObjectPtr<UAssetTestThing> Other;

	// Bookkeeping for the tests, left out of the property registration below, so a file can't set
	// it. The start value -1 tells "PostLoad did not run" from "PostLoad ran too early", which
	// would leave the default 1.
	int32 PostLoadCalls = 0;
	int32 CountSeenByPostLoad = -1;
	void PostLoad() override
	{
		++PostLoadCalls;
		CountSeenByPostLoad = Count;
	}
};

// Adds one property to its base, so a test can tell which class was really made and that a plain
// base object does not pass for a child.
class UAssetTestChild : public UAssetTestThing
{
	DECLARE_CLASS(UAssetTestChild, UAssetTestThing)
public:
	bool bExtra = false;
};

// Shares only UObject with the two classes above, so a request for it must refuse the assets they
// describe.
class UAssetTestOther : public UObject
{
	DECLARE_CLASS(UAssetTestOther, UObject)
};
} // namespace

// The names given here are the JSON keys a file may use; a key without a match, such as "Bogus",
// makes the load fail. "Class" is not among them, since it chooses the class instead of filling a
// property.
IMPLEMENT_CLASS(UAssetTestThing)
{
	Class.Property(TEXT("Count"), &UAssetTestThing::Count)
		.Property(TEXT("Label"), &UAssetTestThing::Label)
		.Property(TEXT("Numbers"), &UAssetTestThing::Numbers)
		.Property(TEXT("Other"), &UAssetTestThing::Other);
}

IMPLEMENT_CLASS(UAssetTestChild)
{
	Class.Property(TEXT("bExtra"), &UAssetTestChild::bExtra);
}

IMPLEMENT_CLASS(UAssetTestOther)
{
}

namespace
{
namespace fs = std::filesystem;

// A content folder of its own per test, under a temporary root that also has room for files
// outside the content folder.
class AssetLoadingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp replaces the six X's inside the buffer it is given, so the string must be
		// writable, and Template holds the real folder name only after the call.
		std::string Template = (fs::temp_directory_path() / "vantorel-assets-XXXXXX").string();
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		Root = Template;
		Content = Root / "Content";
		fs::create_directories(Content);
		// Saved before the switch because the setting is process-wide; TearDown puts it back for
		// whatever test runs next.
		PreviousContentDir = GetContentDir();
		SetContentDir(FString::FromUTF8(Content.string()));
	}

	// The reset comes before CollectGarbage because loaded assets are rooted and the reset takes
	// that rooting away. The old content folder is restored before the temporary one is deleted,
	// so the setting does not point at a folder that is gone.
	void TearDown() override
	{
		ResetLoadedAssetsForTests();
		SetContentDir(PreviousContentDir);
		CollectGarbage();
		// With an error code argument a failed deletion is stored here instead of thrown as a
		// filesystem error, so leftovers on disk don't fail the test.
		std::error_code Ignored;
		fs::remove_all(Root, Ignored);
	}

	// Writes Text below the content folder, or below Base when one is given, which lets a test put
	// a file beside the content folder. Returns the full path, so a test can look for it in a
	// report.
	fs::path Write(const std::string& Relative, const std::string& Text, const fs::path& Base = {})
	{
		const fs::path File = (Base.empty() ? Content : Base) / Relative;
		fs::create_directories(File.parent_path());
		// The stream is a temporary: it is flushed and closed at the end of this statement, so a
		// load right after it sees the whole text. Binary mode keeps the bytes exactly as given.
		std::ofstream(File, std::ios::binary) << Text;
		return File;
	}

	static UObject* Load(UClass* Class, const TCHAR* Path, uint32 Flags = LOAD_None)
	{
		return StaticLoadObject(Class, nullptr, Path, nullptr, Flags);
	}

	fs::path Root;
	fs::path Content;
	FString PreviousContentDir;
};

// The path splits at its dot: "/Game/Things/A" names the package and, with "/Game" standing for
// the content folder, the file Things/A.json; the second "A" names the object inside that package.
TEST_F(AssetLoadingTest, JsonAssetLoadsOnceWithItsPropertiesInsideItsPackage)
{
	Write("Things/A.json", R"({"Class": "AssetTestThing", "Count": 7, "Label": "Zoë", "Numbers": [3, 1]})");
	const TCHAR* Path = TEXT("/Game/Things/A.A");

	UAssetTestThing* Thing = Cast<UAssetTestThing>(Load(UAssetTestThing::StaticClass(), Path));
	ASSERT_NE(Thing, nullptr);
	EXPECT_EQ(Thing->Count, 7);
	// Compared with case sensitivity, and with a letter outside ASCII, so a file read in the wrong
	// encoding fails here.
	EXPECT_TRUE(Thing->Label.Equals(FString(TEXT("Zoë")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Thing->Numbers, (TArray<int32>{3, 1}));
	EXPECT_EQ(Thing->PostLoadCalls, 1);
	EXPECT_EQ(Thing->CountSeenByPostLoad, 7) << "PostLoad runs after the properties are read";
	EXPECT_TRUE(Thing->IsRooted());

	UObject* Package = Thing->GetOuter();
	ASSERT_NE(Package, nullptr);
	EXPECT_TRUE(Package->IsA<UPackage>());
	EXPECT_TRUE(Package->GetName().Equals(FString(TEXT("/Game/Things/A")), ESearchCase::CaseSensitive));
	// The package is the top of the outer chain, which is why the object's path name below is just
	// the package name, a dot and the object name.
	EXPECT_EQ(Package->GetOuter(), nullptr);
	EXPECT_TRUE(Thing->GetPathName().Equals(FString(Path), ESearchCase::CaseSensitive));

	// Every way of asking gives the very same object, read once.
	EXPECT_EQ(Load(UAssetTestThing::StaticClass(), Path), Thing);
	// Asking for a base class, or for no class at all, accepts the object that is already loaded;
	// the requested class is a check, not part of the asset's identity.
	EXPECT_EQ(Load(UObject::StaticClass(), Path), Thing);
	EXPECT_EQ(Load(nullptr, Path), Thing);
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, Path), Thing);
	EXPECT_EQ(FindLoadedObject(FString(Path)), Thing);
	EXPECT_EQ(Thing->PostLoadCalls, 1);

	TSoftObjectPtr<UAssetTestThing> Soft(FSoftObjectPath(TEXT("/Game/Things/A.A")));
	EXPECT_EQ(Soft.Get(), Thing);
	EXPECT_TRUE(FSoftObjectPath(Thing).ToString().Equals(FString(Path), ESearchCase::CaseSensitive));
}

// IsNull speaks of the path, not of the object: a pointer with a path is not null even while Get
// returns nothing. Get only looks in memory, LoadSynchronous reads the file, and from then on both
// agree.
TEST_F(AssetLoadingTest, SoftPointerLoadsOnlyWhenAsked)
{
	Write("Things/Soft.json", R"({"Class": "UAssetTestThing", "Count": 2})");
	TSoftObjectPtr<UAssetTestThing> Soft(FSoftObjectPath(TEXT("/Game/Things/Soft.Soft")));
	EXPECT_FALSE(Soft.IsNull());
	EXPECT_EQ(Soft.Get(), nullptr) << "not in memory yet";
	UAssetTestThing* Loaded = Soft.LoadSynchronous();
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->Count, 2);
	EXPECT_EQ(Soft.Get(), Loaded);

	TSoftObjectPtr<UAssetTestThing> Unset;
	EXPECT_TRUE(Unset.IsNull());
	EXPECT_EQ(Unset.LoadSynchronous(), nullptr);
}

// All three files end up as UAssetTestChild. The first two name it, with and without the leading
// U, and win over the requested base class; the third names nothing, so the requested class is
// made.
TEST_F(AssetLoadingTest, ClassComesFromTheFileOrElseFromTheRequest)
{
	Write("Classes/Code.json", R"({"Class": "UAssetTestChild", "bExtra": true})");
	Write("Classes/Short.json", R"({"Class": "AssetTestChild"})");
	Write("Classes/None.json", R"({"bExtra": true})");

	UObject* Code = Load(UAssetTestThing::StaticClass(), TEXT("/Game/Classes/Code.Code"));
	ASSERT_NE(Code, nullptr);
	EXPECT_EQ(Code->GetClass(), UAssetTestChild::StaticClass());
	EXPECT_TRUE(static_cast<UAssetTestChild*>(Code)->bExtra);

	UObject* Short = Load(UAssetTestThing::StaticClass(), TEXT("/Game/Classes/Short.Short"));
	ASSERT_NE(Short, nullptr);
	EXPECT_EQ(Short->GetClass(), UAssetTestChild::StaticClass());

	UObject* Requested = Load(UAssetTestChild::StaticClass(), TEXT("/Game/Classes/None.None"));
	ASSERT_NE(Requested, nullptr);
	EXPECT_EQ(Requested->GetClass(), UAssetTestChild::StaticClass());
}

TEST_F(AssetLoadingTest, MissingAssetIsNullAndReportedOnlyWithoutQuietFlags)
{
	// Either flag alone is enough to silence a missing asset. This holds for missing files only; a
	// file that exists but can't be used is reported whatever the flags.
	const struct
	{
		uint32 Flags;
		int32 Reports;
	} Cases[] = {{LOAD_None, 1}, {LOAD_Quiet, 0}, {LOAD_NoWarn, 0}, {LOAD_NoWarn | LOAD_Quiet, 0}};
	for (const auto& Case : Cases)
	{
		// Each round asks for the same path, and a remembered miss is not reported again. Without
		// this reset, a count of zero could come from the earlier round instead of from the flags.
		ResetLoadedAssetsForTests();
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), TEXT("/Game/Nowhere/Gone.Gone"), Case.Flags), nullptr);
		EXPECT_EQ(Capture.Num(), Case.Reports) << "flags " << Case.Flags;
		if (Case.Reports > 0)
		{
			EXPECT_TRUE(Capture.Contains(FString(TEXT("Failed to find object '/Game/Nowhere/Gone.Gone'"))));
		}
	}
}

TEST_F(AssetLoadingTest, MissesAreRememberedUntilTheContentFolderChanges)
{
	FScopedEngineReportCapture Capture;
	EXPECT_EQ(Load(UAssetTestThing::StaticClass(), TEXT("/Game/Late/B.B")), nullptr);
	EXPECT_EQ(Load(UAssetTestThing::StaticClass(), TEXT("/Game/Late/B.B")), nullptr);
	EXPECT_EQ(Capture.Num(), 1) << "the same miss is reported once";

	// The file appearing now is not seen: the miss is remembered, so probing stays cheap.
	Write("Late/B.json", R"({"Count": 4})");
	EXPECT_EQ(Load(UAssetTestThing::StaticClass(), TEXT("/Game/Late/B.B"), LOAD_Quiet), nullptr);

	// Setting the same folder again is enough to drop the remembered misses; the path need not
	// differ. This is how files added while the process runs become visible.
	SetContentDir(FString::FromUTF8(Content.string()));
	UAssetTestThing* Found = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Late/B.B"));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->Count, 4);
}

TEST_F(AssetLoadingTest, MalformedFileIsNullAndAlwaysSaysWhichFileAndWhy)
{
	const struct
	{
		const char* Text;
		const TCHAR* Reason;
	} Cases[] = {
		{R"({"Count": 3,,})", TEXT("invalid JSON: parse error at line 1, column 13")},
		{"{\n  \"Count\": 3\n  \"Label\": \"x\"\n}", TEXT("invalid JSON: parse error at line 3")},
		{"", TEXT("invalid JSON")},
		{R"({"Count": 3)", TEXT("invalid JSON")},
		{"[1, 2]", TEXT("expected a JSON object, found an array")},
		{R"({"Count": "many"})", TEXT("Count: expected an integer, found a string")},
		{R"({"Count": 99999999999})", TEXT("Count: number out of range")},
		{R"({"Bogus": 1})", TEXT("has no property \"Bogus\"")},
		{R"({"Class": "NoSuchClass"})", TEXT("unknown class \"NoSuchClass\"")},
		{R"({"Class": 5})", TEXT("\"Class\" must be a class name")},
		{R"({"Class": "Object"})", TEXT("cannot make an object of class Object")},
		{R"({"Class": "Package"})", TEXT("cannot make an object of class Package")},
		{R"({"Other": "/Game/Nowhere/Gone.Gone"})", TEXT("Other: no AssetTestThing named \"/Game/Nowhere/Gone.Gone\"")},
	};
	int32 Index = 0;
	for (const auto& Case : Cases)
	{
		// Every row gets its own name, Bad0, Bad1 and so on, because a refused path stays refused
		// and would hide the next row's text.
		const std::string Name = "Bad" + std::to_string(Index++);
		const fs::path File = Write("Broken/" + Name + ".json", Case.Text);
		const FString Path = FString::Printf(TEXT("/Game/Broken/%s.%s"), Name.c_str(), Name.c_str());
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), *Path, LOAD_NoWarn | LOAD_Quiet), nullptr) << Case.Text;
		// Exactly one report per file, despite both quiet flags. That includes the last row: the
		// missing object it refers to is named in this file's report and does not add a second
		// one.
		ASSERT_EQ(Capture.Num(), 1) << Case.Text;
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString::FromUTF8(File.string()))) << Capture.GetReports()[0];
		EXPECT_TRUE(Capture.GetReports()[0].Contains(FString(Case.Reason))) << Capture.GetReports()[0];
		EXPECT_EQ(FindLoadedObject(Path), nullptr);

		// Refused once, refused for good, without saying it again.
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), *Path, LOAD_Quiet), nullptr);
		EXPECT_EQ(Capture.Num(), 1);
	}
}

// A class mismatch is reported even with LOAD_Quiet, since the file is there. Unlike a malformed
// file it does not condemn the path: the same asset loads afterwards for a fitting class, and once
// in memory it is still refused for a wrong one.
TEST_F(AssetLoadingTest, WrongClassIsNullAndDoesNotSpoilTheAsset)
{
	Write("Things/C.json", R"({"Class": "AssetTestThing", "Count": 9})");
	FScopedEngineReportCapture Capture;
	EXPECT_EQ(Load(UAssetTestOther::StaticClass(), TEXT("/Game/Things/C.C"), LOAD_Quiet), nullptr);
	EXPECT_EQ(Load(UAssetTestChild::StaticClass(), TEXT("/Game/Things/C.C"), LOAD_Quiet), nullptr) << "a base is not a child";
	EXPECT_EQ(Capture.Num(), 2);
	EXPECT_TRUE(Capture.Contains(FString(TEXT("as AssetTestOther"))));
	EXPECT_TRUE(Capture.Contains(FString(TEXT("holds a AssetTestThing"))));

	UAssetTestThing* Thing = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Things/C.C"));
	ASSERT_NE(Thing, nullptr);
	EXPECT_EQ(Thing->Count, 9);
	EXPECT_EQ(LoadObject<UAssetTestOther>(nullptr, TEXT("/Game/Things/C.C"), nullptr, LOAD_Quiet), nullptr);
}

// The files are written so that a path taken too literally would find one:
// "/Game/../secret.secret" would step out of Content to secret.json in Root, and
// "/Game/Things/A.B.B" would reach A.B.json. A null result therefore shows the path was turned
// down, not that the disk was empty.
TEST_F(AssetLoadingTest, PathsThatCouldLeaveTheContentFolderAreMissing)
{
	Write("secret.json", R"({"Class": "AssetTestThing"})", Root);
	Write("Things/A.json", R"({"Class": "AssetTestThing"})");
	Write("Things/A.B.json", R"({"Class": "AssetTestThing"})");
	const TCHAR* Refused[] = {
		TEXT("/Game/../secret.secret"),
		TEXT("/Game/Things/../../secret.secret"),
		TEXT("/Game//secret.secret"),
		TEXT("/Game/./Things/A.A"),
		TEXT("/Game/Things/A\\..\\..\\secret.secret"),
		TEXT("/Game/C:/Things/A.A"),
		TEXT("Game/Things/A.A"),
		TEXT("/Game/Things/A"),
		TEXT("/Game/Things/A.B"),
		TEXT("/Game/Things/A.B.B"),
		TEXT("/Game/Things/A."),
		TEXT("/Game/A.A"),
		TEXT("/Game.Game"),
		TEXT(""),
	};
	for (const TCHAR* Path : Refused)
	{
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), Path), nullptr) << FString(Path);
		// A refused path looks just like a missing asset to the caller: one report by default, and
		// none for the repeat with the quiet flag.
		EXPECT_EQ(Capture.Num(), 1) << "reported as missing: " << FString(Path);
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), Path, LOAD_Quiet), nullptr);
		EXPECT_EQ(Capture.Num(), 1) << "silent with the quiet flag: " << FString(Path);
	}
	// A null path is accepted as input and gives null.
	EXPECT_EQ(Load(UAssetTestThing::StaticClass(), nullptr, LOAD_Quiet), nullptr);

	FString WithNul(TEXT("/Game/Things/A.A"));
	// Index 13 is the "A" after "/Game/Things/". Load takes a plain character pointer, where the
	// text would end at this point, so the check is made on the FString, which keeps its full
	// length.
	WithNul[13] = u'\0';
	EXPECT_FALSE(IsValidObjectPath(WithNul));
	EXPECT_TRUE(IsValidObjectPath(FString(TEXT("/Game/Things/A.A"))));
	EXPECT_NE(Load(UAssetTestThing::StaticClass(), TEXT("/Game/Things/A.A")), nullptr) << "the well-formed path still loads";
}

TEST_F(AssetLoadingTest, PathsCompareExactly)
{
	Write("Things/A.json", R"({"Class": "AssetTestThing"})");
	const TCHAR* Others[] = {
		TEXT("/game/Things/A.A"),
		TEXT("/Game/things/A.A"),
		TEXT("/Game/Things/a.a"),
		TEXT("/Game/Things/A.a"),
		// "/Engine/" never reads files.
		TEXT("/Engine/Things/A.A"),
		TEXT("/Other/Things/A.A"),
	};
	// Loaded first on purpose: with the real object in memory, a lookup that ignored case would
	// find it for the variants below, even on a file system that tells case apart.
	UObject* Real = Load(UAssetTestThing::StaticClass(), TEXT("/Game/Things/A.A"));
	ASSERT_NE(Real, nullptr);
	for (const TCHAR* Path : Others)
	{
		EXPECT_EQ(Load(UAssetTestThing::StaticClass(), Path, LOAD_Quiet), nullptr) << FString(Path);
	}
}

TEST_F(AssetLoadingTest, BuiltinAssetsAreMadeOnceOnFirstLoad)
{
	// Static because the registered maker outlives this test: ResetLoadedAssetsForTests keeps
	// registrations, so the maker must not refer to a local variable.
	static int32 Made = 0;
	Made = 0;
	RegisterBuiltinAsset(TEXT("/Engine/AssetTests/Shape.Shape"), [](UPackage* Package, FName Name) -> UObject* {
		++Made;
		// The maker has to create the object in the package and under the name it is handed; that
		// is what makes the object's path name equal the registered path.
		UAssetTestThing* Thing = NewObject<UAssetTestThing>(Package, UAssetTestThing::StaticClass(), Name);
		Thing->Count = 100;
		return Thing;
	});
	EXPECT_EQ(Made, 0);
	UAssetTestThing* Shape = LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Shape.Shape"));
	ASSERT_NE(Shape, nullptr);
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Shape.Shape")), Shape);
	EXPECT_EQ(Made, 1);
	EXPECT_EQ(Shape->Count, 100);
	EXPECT_TRUE(Shape->GetPathName().Equals(FString(TEXT("/Engine/AssetTests/Shape.Shape")), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Shape->IsRooted());

	// Changing the content folder keeps what the engine itself provides.
	SetContentDir(FString::FromUTF8(Content.string()));
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Shape.Shape")), Shape);

	// This capture covers the rest of the test, so the single report expected at the end also
	// shows that the quiet miss of "Later" said nothing. A maker that returns null is reported in
	// spite of LOAD_Quiet.
	FScopedEngineReportCapture Capture;
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Later.Later"), nullptr, LOAD_Quiet), nullptr);
	RegisterBuiltinAsset(TEXT("/Engine/AssetTests/Later.Later"), [](UPackage* Package, FName Name) -> UObject* { return NewObject<UAssetTestThing>(Package, UAssetTestThing::StaticClass(), Name); });
	EXPECT_NE(LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Later.Later")), nullptr) << "a registration lifts an earlier miss";

	RegisterBuiltinAsset(TEXT("/Engine/AssetTests/Broken.Broken"), [](UPackage*, FName) -> UObject* { return nullptr; });
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Engine/AssetTests/Broken.Broken"), nullptr, LOAD_Quiet), nullptr);
	ASSERT_EQ(Capture.Num(), 1);
	EXPECT_TRUE(Capture.Contains(FString(TEXT("Failed to load '/Engine/AssetTests/Broken.Broken'"))));
}

// A loader is chosen by file extension. For one path the extensions are tried in the order they
// were registered, and the first file found decides.
TEST_F(AssetLoadingTest, LoadersAreTriedInRegistrationOrderAndTheirFailuresReported)
{
	// Holds a copy of the last request. It is static for the same reason as the counter above: the
	// loader stays registered after this test returns.
	static FAssetLoadRequest Seen;
	RegisterAssetLoader(TEXT("assettest"), [](const FAssetLoadRequest& Request, FString& OutError) -> UObject* {
		Seen = Request;
		std::ifstream File(Request.FilePath.ToUTF8());
		std::string Text;
		std::getline(File, Text);
		// The first line of the file steers the loader: "throw" and "refuse" are its two ways to
		// fail, and other text becomes the Label. An exception does not reach the caller of
		// LoadObject; its text is reported as the reason, just like OutError.
		if (Text == "throw")
		{
			throw std::runtime_error("exploded while reading");
		}
		if (Text == "refuse")
		{
			OutError = FString(TEXT("not today"));
			return nullptr;
		}
		UAssetTestThing* Thing = NewObject<UAssetTestThing>(Request.Package, UAssetTestThing::StaticClass(), Request.ObjectName);
		Thing->Label = FString::FromUTF8(Text);
		return Thing;
	});

	const fs::path Only = Write("Custom/Only.assettest", "from the custom loader");
	UAssetTestThing* Custom = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Custom/Only.Only"));
	ASSERT_NE(Custom, nullptr);
	EXPECT_TRUE(Custom->Label.Equals(FString(TEXT("from the custom loader")), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Seen.FilePath.Equals(FString::FromUTF8(Only.string()), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Seen.ObjectPath.Equals(FString(TEXT("/Game/Custom/Only.Only")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Seen.ObjectName, FName(TEXT("Only")));
	EXPECT_EQ(Seen.RequestedClass, UAssetTestThing::StaticClass());
	EXPECT_EQ(Custom->GetOuter(), Seen.Package);

	Write("Custom/Both.assettest", "custom");
	Write("Custom/Both.json", R"({"Class": "AssetTestThing", "Label": "json"})");
	UAssetTestThing* Both = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Custom/Both.Both"));
	ASSERT_NE(Both, nullptr);
	EXPECT_TRUE(Both->Label.Equals(FString(TEXT("json")), ESearchCase::CaseSensitive)) << "\".json\" comes first";

	Write("Custom/Throws.assettest", "throw");
	Write("Custom/Refuses.assettest", "refuse");
	// Reports are kept in the order they were made, so index 0 belongs to "Throws" and index 1 to
	// "Refuses".
	FScopedEngineReportCapture Capture;
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Custom/Throws.Throws"), nullptr, LOAD_Quiet), nullptr);
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Custom/Refuses.Refuses"), nullptr, LOAD_Quiet), nullptr);
	ASSERT_EQ(Capture.Num(), 2);
	EXPECT_TRUE(Capture.GetReports()[0].Contains(FString(TEXT("Throws.assettest': exploded while reading"))));
	EXPECT_TRUE(Capture.GetReports()[1].Contains(FString(TEXT("Refuses.assettest': not today"))));
}

// Loading an object also loads what its properties refer to, so A must be loaded before B is asked
// for: B's file has no "Class", and only the reference from A shows that the property's class is
// used.
TEST_F(AssetLoadingTest, ReferencesLoadByPathAndLoopsAreRefused)
{
	Write("Refs/A.json", R"({"Class": "AssetTestThing", "Other": "/Game/Refs/B.B"})");
	Write("Refs/B.json", R"({"Count": 5, "Other": null})");
	UAssetTestThing* A = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Refs/A.A"));
	ASSERT_NE(A, nullptr);
	UAssetTestThing* B = LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Refs/B.B"));
	ASSERT_NE(B, nullptr);
	EXPECT_EQ(A->Other.Get(), B);
	EXPECT_EQ(B->Count, 5) << "B took its class from the property that refers to it";
	EXPECT_EQ(B->Other.Get(), nullptr);

	Write("Refs/Self.json", R"({"Class": "AssetTestThing", "Other": "/Game/Refs/Self.Self"})");
	Write("Refs/Ping.json", R"({"Class": "AssetTestThing", "Other": "/Game/Refs/Pong.Pong"})");
	Write("Refs/Pong.json", R"({"Class": "AssetTestThing", "Other": "/Game/Refs/Ping.Ping"})");
	// A path that is still being loaded can't be handed out. Ping asks for Pong, Pong asks for
	// Ping again, and that second request is refused, which fails Pong and then Ping. Without the
	// refusal the loads would call each other without end.
	FScopedEngineReportCapture Capture;
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Refs/Self.Self"), nullptr, LOAD_Quiet), nullptr);
	EXPECT_EQ(LoadObject<UAssetTestThing>(nullptr, TEXT("/Game/Refs/Ping.Ping"), nullptr, LOAD_Quiet), nullptr);
	EXPECT_TRUE(Capture.Contains(FString(TEXT("refers to itself"))));
	EXPECT_TRUE(Capture.Contains(FString(TEXT("Self.json"))));
	EXPECT_TRUE(Capture.Contains(FString(TEXT("Ping.json"))));
}

TEST_F(AssetLoadingTest, ResetForgetsPathsButNotRegistrations)
{
	Write("Things/A.json", R"({"Class": "AssetTestThing"})");
	UObject* First = Load(UAssetTestThing::StaticClass(), TEXT("/Game/Things/A.A"));
	ASSERT_NE(First, nullptr);
	ResetLoadedAssetsForTests();
	// First is read after the reset, so the reset may unroot objects but must not free them. With
	// First still occupying its memory, the different address of Second proves that a new object
	// was made.
	EXPECT_FALSE(First->IsRooted());
	EXPECT_EQ(FindLoadedObject(FString(TEXT("/Game/Things/A.A"))), nullptr);
	UObject* Second = Load(UAssetTestThing::StaticClass(), TEXT("/Game/Things/A.A"));
	ASSERT_NE(Second, nullptr);
	EXPECT_NE(Second, First);
}

// A capture takes reports away from the one around it until its scope ends, so Outer holds only
// "after". The process-wide count still rises for both reports. The line break becomes a space,
// and Contains ignores case.
TEST(EngineReport, CapturesAreOneLineAndNest)
{
	const int32 Before = GetEngineReportCount();
	FScopedEngineReportCapture Outer;
	{
		FScopedEngineReportCapture Inner;
		EngineReport(FString(TEXT("two\nlines")));
		ASSERT_EQ(Inner.Num(), 1);
		EXPECT_TRUE(Inner.GetReports()[0].Equals(FString(TEXT("two lines")), ESearchCase::CaseSensitive));
	}
	EngineReport(FString(TEXT("after")));
	ASSERT_EQ(Outer.Num(), 1) << "the inner capture gave the outer one back";
	EXPECT_TRUE(Outer.Contains(FString(TEXT("AFTER"))));
	EXPECT_EQ(GetEngineReportCount(), Before + 2);
}
} // namespace
