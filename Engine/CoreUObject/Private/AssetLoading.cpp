/*
 * Turns an object path such as "/Game/Levels/A.A" into an object and remembers the outcome per
 * path. StaticLoadObject hands the path to FindOrLoad, which consults the entry table, then looks
 * for a built-in maker or a file with a registered extension, runs it and stores the result; the
 * class check comes last. Loads can nest, because LoadJsonAsset resolves references through
 * StaticLoadObject, so an entry is marked Loading before its loader runs. All functions share one
 * state, and changing the loaders, built-ins or content directory drops remembered entries so that
 * those paths are tried again.
 */
#include "UObject/AssetLoading.h"

#include "Misc/EngineReport.h"
#include "UObject/Package.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
enum class EEntryState : uint8
{
	// Object and Package are set in this state alone. The object may have been destroyed since, so
	// readers still test it with IsValid.
	Loaded,
	// No file or built-in for the path.
	Missing,
	// There was one, but it could not be made; already reported.
	Failed,
	// Being made right now: a request for it comes from its own references.
	Loading,
};

// The remembered outcome for one path. Source stays filled after a failure or a miss, because
// later messages are built from it.
struct FEntry
{
	EEntryState State = EEntryState::Missing;
	TObjectPtr<UObject> Object;
	TObjectPtr<UPackage> Package;
	// For messages: the file, or the path itself for a built-in; for a miss, where it was looked for.
	FString Source;
};

// Extension is kept with its leading dot and compared with letter case. The order in the list is
// the order in which files are tried.
struct FLoader
{
	FString Extension;
	FAssetLoaderFunc Loader;
};

using FBuiltinMaker = TFunction<UObject*(UPackage* Package, FName ObjectName)>;

struct FAssetState
{
	TArray<FLoader> Loaders;
	// Keyed by the exact path: FString keys would ignore letter case, and the files do not.
	std::unordered_map<std::u16string, FBuiltinMaker> Builtins;
	// A path without an entry has not been tried yet, was refused as malformed, or has been
	// forgotten.
	std::unordered_map<std::u16string, FEntry> Entries;
	// Whole message texts already sent, so the same path with a different detail still counts as
	// new.
	std::unordered_set<std::u16string> Reported;
	FString ContentDir;
	bool bContentDirKnown = false;
};

// Built on first use, so registrations made during static initialization work in whatever order
// they run. The JSON loader is added here and is therefore the first one tried.
FAssetState& State()
{
	static FAssetState Made = [] {
		FAssetState Initial;
		Initial.Loaders.Add(FLoader{FString(TEXT(".json")), &LoadJsonAsset});
		return Initial;
	}();
	return Made;
}

void ReportOnce(const FString& Message)
{
	// insert() gives true in second just when the text was not in the set yet.
	if (State().Reported.insert(Message.GetStdString()).second)
	{
		EngineReport(Message);
	}
}

// The path as it can be printed: control characters (NUL included) become '?'.
FString Printable(const FString& Path)
{
	FString Out = Path;
	for (TCHAR& Character : Out)
	{
		if (Character < 0x20 || Character == 0x7f)
		{
			Character = u'?';
		}
	}
	return Out;
}

struct FParsedPath
{
	FString PackagePath;
	FString ObjectName;
	FString Root;
	// Below the root, without the extension: "Vantorel/Levels/DA_Level_01".
	FString RelativePath;
};

// Splits "/Game/Levels/A.A" into PackagePath "/Game/Levels/A", ObjectName "A", Root "Game" and
// RelativePath "Levels/A". After a false return Out may be partly filled and must not be used.
bool ParseObjectPath(const FString& Path, FParsedPath& Out)
{
	if (Path.IsEmpty() || Path[0] != u'/')
	{
		return false;
	}
	for (const TCHAR Character : Path)
	{
		// Backslash and colon have a meaning of their own in Windows paths, and RelativePath ends
		// up in a file name.
		if (Character < 0x20 || Character == 0x7f || Character == u'\\' || Character == u':')
		{
			return false;
		}
	}
	int32 Dot = INDEX_NONE;
	if (!Path.FindLastChar(u'.', Dot))
	{
		return false;
	}
	Out.PackagePath = Path.Left(Dot);
	Out.ObjectName = Path.Mid(Dot + 1);
	int32 Unused = INDEX_NONE;
	// A dot anywhere else ("..", ".hidden", "a.b/C.C") is not a package path.
	if (Out.ObjectName.IsEmpty() || Out.ObjectName.FindChar(u'/', Unused) || Out.PackagePath.FindChar(u'.', Unused))
	{
		return false;
	}
	// Empty pieces are kept: "/Game/A" gives "", "Game", "A", and a doubled slash shows up as an
	// empty segment that the loop below refuses.
	TArray<FString> Segments;
	Out.PackagePath.ParseIntoArray(Segments, TEXT("/"), false);
	// "", root, at least the name; no empty segment, so nothing can restart at the file system root.
	if (Segments.Num() < 3 || !Segments[0].IsEmpty())
	{
		return false;
	}
	for (int32 Index = 1; Index < Segments.Num(); ++Index)
	{
		if (Segments[Index].IsEmpty())
		{
			return false;
		}
	}
	// The object must be named like its package, letter case included: "/Game/A/B.B" passes,
	// "/Game/A/B.C" does not.
	if (!Segments.Last().Equals(Out.ObjectName, ESearchCase::CaseSensitive))
	{
		return false;
	}
	Out.Root = Segments[1];
	Out.RelativePath.Reset();
	// Starts at 2 to skip the empty piece before the first slash and the root.
	for (int32 Index = 2; Index < Segments.Num(); ++Index)
	{
		if (Index > 2)
		{
			Out.RelativePath += TEXT("/");
		}
		Out.RelativePath += Segments[Index];
	}
	return true;
}

// Goes through UTF-8, and FromPath reads it back the same way.
std::filesystem::path ToPath(const FString& Text)
{
	return std::filesystem::path(Text.ToUTF8());
}

FString FromPath(const std::filesystem::path& Path)
{
	return FString::FromUTF8(Path.string());
}

// Tries the environment variable, then the directories above the executable, then those above the
// working directory, and settles for the relative "Content". For /opt/app/bin/game the second step
// tests /opt/app/bin/Content, /opt/app/Content, /opt/Content and /Content.
FString FindContentDir()
{
	// A variable that is set but empty counts as unset. A value is taken as it stands, without a
	// look at the disk.
	if (const char* FromEnvironment = std::getenv("VANTOREL_CONTENT_DIR"); FromEnvironment && *FromEnvironment)
	{
		return FString::FromUTF8(FromEnvironment);
	}
	std::error_code Error;
	auto SearchUp = [&Error](std::filesystem::path Directory, FString& Out) {
		while (!Directory.empty())
		{
			const std::filesystem::path Candidate = Directory / "Content";
			// With the error_code overload a directory that cannot be examined is just no match,
			// instead of an exception.
			if (std::filesystem::is_directory(Candidate, Error))
			{
				Out = FromPath(Candidate);
				return true;
			}
			// The root directory is its own parent, so without this test the climb would not end.
			if (Directory == Directory.parent_path())
			{
				break;
			}
			Directory = Directory.parent_path();
		}
		return false;
	};
	FString Found;
	const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe", Error);
	if (!Error && SearchUp(Executable.parent_path(), Found))
	{
		return Found;
	}
	// A successful call clears Error, so a failed lookup of the executable does not spoil this
	// step.
	const std::filesystem::path Working = std::filesystem::current_path(Error);
	if (!Error && SearchUp(Working, Found))
	{
		return Found;
	}
	return FString(TEXT("Content"));
}

// Unroots and forgets the entries that Pred picks.
template <typename TPredicate>
void ForgetEntries(TPredicate Pred)
{
	FAssetState& S = State();
	for (auto It = S.Entries.begin(); It != S.Entries.end();)
	{
		// A Loading entry stays, since FindOrLoad is still at work on it and the mark is what
		// stops a circular reference.
		if (It->second.State != EEntryState::Loading && Pred(It->first, It->second))
		{
			if (UObject* Object = It->second.Object.Get())
			{
				Object->RemoveFromRoot();
			}
			if (UPackage* Package = It->second.Package.Get())
			{
				Package->RemoveFromRoot();
			}
			// erase() returns the next entry; advancing the erased iterator would be undefined.
			It = S.Entries.erase(It);
		}
		else
		{
			++It;
		}
	}
}

bool IsGamePath(const std::u16string& Path)
{
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	return Path.rfind(u"/Game/", 0) == 0;
}

void ReportMissing(const FString& ObjectPath, bool bQuiet, const FString& Detail)
{
	if (!bQuiet)
	{
		ReportOnce(FString::Printf(TEXT("Failed to find object '%s'%s"), *Printable(ObjectPath), *Detail));
	}
}

// With loaders for .json and .txt this gives " (no file Content/Levels/A.{json,txt})";
// RightChop(1) drops the dot of each extension.
FString DescribeSearch(const FParsedPath& Parsed)
{
	FString Extensions;
	for (const FLoader& Loader : State().Loaders)
	{
		Extensions += Extensions.IsEmpty() ? FString() : FString(TEXT(","));
		Extensions += Loader.Extension.RightChop(1);
	}
	return FString::Printf(TEXT(" (no file %s/%s.{%s})"), *GetContentDir(), *Parsed.RelativePath, *Extensions);
}

// The object at the path whatever its class, or null. Reports as the flags allow.
UObject* FindOrLoad(const FString& ObjectPath, UClass* RequestedClass, bool bQuiet)
{
	FAssetState& S = State();
	const std::u16string Key = ObjectPath.GetStdString();
	if (auto It = S.Entries.find(Key); It != S.Entries.end())
	{
		FEntry& Known = It->second;
		switch (Known.State)
		{
		case EEntryState::Loaded:
			// The class is not compared here; StaticLoadObject does that for cached and new
			// objects alike.
			if (UObject* Object = Known.Object.Get(); IsValid(Object))
			{
				return Object;
			}
			// Destroyed by hand since: make it again.
			S.Entries.erase(It);
			break;
		case EEntryState::Missing:
			// Source holds the detail of the first miss, so the text is identical and ReportOnce
			// drops a repeat. If the first request was quiet, a later one that is not quiet still
			// gets its report.
			ReportMissing(ObjectPath, bQuiet, Known.Source);
			return nullptr;
		// Not tried again until the entry is forgotten, for instance by SetContentDir or by
		// registering a built-in for the path.
		case EEntryState::Failed:
			return nullptr;
		case EEntryState::Loading:
			// If A refers to B and B back to A, the request for A made while importing B lands
			// here and gets null. bQuiet is ignored, since references are resolved with quiet
			// requests and the cycle would otherwise go unnamed.
			ReportOnce(FString::Printf(TEXT("Failed to load '%s': it refers to itself through its references"), *Known.Source));
			return nullptr;
		}
	}

	FParsedPath Parsed;
	if (!ParseObjectPath(ObjectPath, Parsed))
	{
		// Not remembered: refusing it again is as cheap as looking it up.
		ReportMissing(ObjectPath, bQuiet, FString(TEXT(" (not a valid asset path)")));
		return nullptr;
	}

	// A built-in wins over a file at the same path; the disk is not even searched then.
	const FBuiltinMaker* Maker = nullptr;
	if (auto Builtin = S.Builtins.find(Key); Builtin != S.Builtins.end())
	{
		Maker = &Builtin->second;
	}
	const FLoader* Loader = nullptr;
	FString FilePath;
	// Files are looked for under the Game root only. Paths with another root can come from
	// built-ins alone.
	if (!Maker && Parsed.Root.Equals(FString(TEXT("Game")), ESearchCase::CaseSensitive))
	{
		const std::filesystem::path Base = ToPath(GetContentDir()) / ToPath(Parsed.RelativePath);
		for (const FLoader& Candidate : S.Loaders)
		{
			std::filesystem::path File = Base;
			// += appends the text without a separator, so "Levels/A" becomes "Levels/A.json"; /
			// would add a path component instead.
			File += ToPath(Candidate.Extension);
			std::error_code Error;
			if (std::filesystem::is_regular_file(File, Error))
			{
				Loader = &Candidate;
				FilePath = FromPath(File);
				break;
			}
		}
	}
	if (!Maker && !Loader)
	{
		// A miss keeps what the report says about it, so a repeat says the same once.
		const FString Detail = Parsed.Root.Equals(FString(TEXT("Game")), ESearchCase::CaseSensitive) ? DescribeSearch(Parsed) : FString();
		S.Entries[Key] = FEntry{EEntryState::Missing, nullptr, nullptr, Detail};
		ReportMissing(ObjectPath, bQuiet, Detail);
		return nullptr;
	}

	const FString Source = Maker ? ObjectPath : FilePath;
	// Must be stored before the maker or loader runs, or a reference back to this path would start
	// the same load again without end.
	S.Entries[Key] = FEntry{EEntryState::Loading, nullptr, nullptr, Source};
	UPackage* Package = NewObject<UPackage>(nullptr, UPackage::StaticClass(), FName(Parsed.PackagePath), RF_Public | RF_Standalone);
	const FName ObjectName(Parsed.ObjectName);
	UObject* Made = nullptr;
	FString Error;
	// Copies: a loader may register others while it runs.
	const FBuiltinMaker MakerCopy = Maker ? *Maker : FBuiltinMaker();
	const FAssetLoaderFunc LoaderCopy = Loader ? Loader->Loader : FAssetLoaderFunc();
	// A standard exception becomes an ordinary failure, so the entry moves on from Loading to
	// Failed.
	try
	{
		if (MakerCopy)
		{
			Made = MakerCopy(Package, ObjectName);
		}
		else if (LoaderCopy)
		{
			FAssetLoadRequest Request;
			Request.ObjectPath = ObjectPath;
			Request.ObjectName = ObjectName;
			Request.FilePath = FilePath;
			Request.Package = Package;
			Request.RequestedClass = RequestedClass;
			Made = LoaderCopy(Request, Error);
		}
	}
	catch (const std::exception& Exception)
	{
		Made = nullptr;
		Error = FString::FromUTF8(Exception.what());
	}

	// Looked up again: loads made by the loader may have rehashed the table.
	FEntry& Entry = S.Entries[Key];
	if (!IsValid(Made))
	{
		Entry = FEntry{EEntryState::Failed, nullptr, nullptr, Source};
		// Whatever the loader made inside goes with the next collection.
		Package->MarkAsGarbage();
		// Sent directly and even for quiet requests. The Failed entry already keeps later requests
		// from repeating it.
		EngineReport(FString::Printf(TEXT("Failed to load '%s': %s"), *Printable(Source), Error.IsEmpty() ? TEXT("the loader made nothing") : *Error));
		return nullptr;
	}
	// ForgetEntries takes both back out of the root set when it drops the entry.
	Made->AddToRoot();
	Package->AddToRoot();
	Entry = FEntry{EEntryState::Loaded, Made, Package, Source};
	return Made;
}
} // namespace

// The class is checked after the load has been stored, so asking for the wrong class returns null
// but leaves the object available to others. The class also goes down to the loader, which may
// need it when a file names none.
UObject* StaticLoadObject(UClass* Class, UObject* /*InOuter*/, const TCHAR* Path, const TCHAR* /*Filename*/, uint32 LoadFlags, void* /*Sandbox*/,
	bool /*bAllowObjectReconciliation*/, void* /*InstancingContext*/)
{
	if (!Class)
	{
		Class = UObject::StaticClass();
	}
	const bool bQuiet = (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) != 0;
	// A null path becomes an empty one, which ParseObjectPath refuses.
	const FString ObjectPath(Path ? Path : TEXT(""));

	UObject* Object = FindOrLoad(ObjectPath, Class, bQuiet);
	if (!Object)
	{
		return nullptr;
	}
	if (!Object->IsA(Class))
	{
		const FEntry* Entry = nullptr;
		if (auto It = State().Entries.find(ObjectPath.GetStdString()); It != State().Entries.end())
		{
			Entry = &It->second;
		}
		ReportOnce(FString::Printf(TEXT("Failed to load '%s' as %s: %s holds a %s"), *ObjectPath, *Class->GetName(),
			Entry ? *Entry->Source : *ObjectPath, *Object->GetClass()->GetName()));
		return nullptr;
	}
	return Object;
}

// Looks at the table and starts no load, so a path that is still Loading gives null as well.
UObject* FindLoadedObject(const FString& Path)
{
	const FAssetState& S = State();
	if (auto It = S.Entries.find(Path.GetStdString()); It != S.Entries.end() && It->second.State == EEntryState::Loaded)
	{
		UObject* Object = It->second.Object.Get();
		return IsValid(Object) ? Object : nullptr;
	}
	return nullptr;
}

// Judges the form of the path only; whether anything exists there is not looked up.
bool IsValidObjectPath(const FString& ObjectPath)
{
	FParsedPath Parsed;
	return ParseObjectPath(ObjectPath, Parsed);
}

// "json" and ".json" mean the same. An empty extension or loader is ignored, and replacing a known
// extension keeps its place in the search order.
void RegisterAssetLoader(const TCHAR* Extension, FAssetLoaderFunc Loader)
{
	FString Normalized(Extension ? Extension : TEXT(""));
	if (Normalized.IsEmpty() || !Loader)
	{
		return;
	}
	if (Normalized[0] != u'.')
	{
		Normalized = FString(TEXT(".")) + Normalized;
	}
	FAssetState& S = State();
	FLoader* Existing = S.Loaders.FindByPredicate([&](const FLoader& Entry) { return Entry.Extension.Equals(Normalized, ESearchCase::CaseSensitive); });
	if (Existing)
	{
		Existing->Loader = std::move(Loader);
	}
	else
	{
		S.Loaders.Add(FLoader{Normalized, std::move(Loader)});
	}
	// A file that was missing may be found under the new extension.
	ForgetEntries([](const std::u16string& Path, const FEntry& Entry) { return IsGamePath(Path) && Entry.State != EEntryState::Loaded; });
}

// Replaces an earlier maker for the path. An object already loaded stays in use; only a remembered
// miss or failure is dropped, so that the next request reaches the new maker.
void RegisterBuiltinAsset(const TCHAR* ObjectPath, TFunction<UObject*(UPackage* Package, FName ObjectName)> Maker)
{
	if (!ObjectPath || !Maker)
	{
		return;
	}
	const std::u16string Key(ObjectPath);
	FAssetState& S = State();
	S.Builtins[Key] = std::move(Maker);
	if (auto It = S.Entries.find(Key); It != S.Entries.end() && (It->second.State == EEntryState::Missing || It->second.State == EEntryState::Failed))
	{
		S.Entries.erase(It);
	}
}

// Searches once, so a later change of the environment or working directory has no effect;
// SetContentDir does.
FString GetContentDir()
{
	FAssetState& S = State();
	if (!S.bContentDirKnown)
	{
		S.ContentDir = FindContentDir();
		S.bContentDirKnown = true;
	}
	return S.ContentDir;
}

void SetContentDir(const FString& Directory)
{
	FAssetState& S = State();
	FString Normalized = Directory;
	// "/data/Content//" becomes "/data/Content", while a lone "/" is kept because of the length
	// test.
	while (Normalized.Len() > 1 && Normalized.EndsWith(FString(TEXT("/"))))
	{
		Normalized = Normalized.LeftChop(1);
	}
	S.ContentDir = Normalized;
	S.bContentDirKnown = true;
	// Loaded objects are forgotten too, unlike in RegisterAssetLoader, because their files may
	// differ in the new directory.
	ForgetEntries([](const std::u16string& Path, const FEntry&) { return IsGamePath(Path); });
	S.Reported.clear();
}

void ResetLoadedAssetsForTests()
{
	// Loaders, built-ins and the content directory stay as they are.
	ForgetEntries([](const std::u16string&, const FEntry&) { return true; });
	State().Reported.clear();
}

// Reads the whole file, picks the class, constructs the object inside the request's package,
// imports its properties and then calls PostLoad. Each null return sets OutError, which FindOrLoad
// puts into its report.
UObject* LoadJsonAsset(const FAssetLoadRequest& Request, FString& OutError)
{
	using FJson = nlohmann::ordered_json;

	std::ifstream File(ToPath(Request.FilePath), std::ios::binary);
	if (!File)
	{
		OutError = FString::Printf(TEXT("cannot open the file (%s)"), std::strerror(errno));
		return nullptr;
	}
	// The extra parentheses keep this from being parsed as a function declaration.
	const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	if (File.bad())
	{
		OutError = FString(TEXT("cannot read the file"));
		return nullptr;
	}

	FJson Json;
	try
	{
		Json = FJson::parse(Text);
	}
	catch (const FJson::parse_error& Exception)
	{
		// "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the tag.
		std::string Reason = Exception.what();
		if (const size_t Tag = Reason.find("] "); Reason.rfind("[json.exception", 0) == 0 && Tag != std::string::npos)
		{
			Reason = Reason.substr(Tag + 2);
		}
		OutError = FString(TEXT("invalid JSON: ")) + FString::FromUTF8(Reason);
		return nullptr;
	}
	if (!Json.is_object())
	{
		OutError = FString::Printf(TEXT("expected a JSON object, found %s"), PropertyJson::Describe(Json).c_str());
		return nullptr;
	}

	// A "Class" key in the file overrides the requested class. If the two do not fit,
	// StaticLoadObject finds out afterwards.
	UClass* Class = Request.RequestedClass;
	if (auto ClassKey = Json.find("Class"); ClassKey != Json.end())
	{
		if (!ClassKey->is_string())
		{
			OutError = FString::Printf(TEXT("\"Class\" must be a class name, found %s"), PropertyJson::Describe(*ClassKey).c_str());
			return nullptr;
		}
		const std::string ClassName = ClassKey->get<std::string>();
		Class = UClass::FindClass(FString::FromUTF8(ClassName));
		if (!Class)
		{
			OutError = FString::Printf(TEXT("unknown class \"%s\""), ClassName.c_str());
			return nullptr;
		}
		// Must go before the import, which fails on a key that names no property.
		Json.erase(ClassKey);
	}
	if (!Class || Class->IsAbstract() || Class->IsChildOf(UPackage::StaticClass()))
	{
		OutError = FString::Printf(TEXT("cannot make an object of class %s; name a concrete class in \"Class\""), Class ? *Class->GetName() : TEXT("(none)"));
		return nullptr;
	}

	UObject* Object = StaticConstructObject(Class, Request.Package, Request.ObjectName, RF_Public | RF_Standalone);
	if (!Object)
	{
		OutError = FString::Printf(TEXT("cannot make an object of class %s"), *Class->GetName());
		return nullptr;
	}
	FPropertyImportContext Context;
	Context.SourceName = Request.FilePath;
	// Runs in the middle of the import, so a referenced asset is loaded completely, or fails,
	// before the next property is read.
	Context.ResolveObject = [](const FString& Reference, UClass* ExpectedClass) -> UObject* {
		// Quiet: a missing reference is reported once, as this file's error.
		return StaticLoadObject(ExpectedClass, nullptr, *Reference, nullptr, LOAD_NoWarn | LOAD_Quiet);
	};
	if (!ImportObjectProperties(Object, Json, Context))
	{
		FString Reason;
		for (const FString& Line : Context.Errors)
		{
			Reason += Reason.IsEmpty() ? FString() : FString(TEXT("; "));
			Reason += Line;
		}
		OutError = Reason.IsEmpty() ? FString(TEXT("its properties could not be read")) : Reason;
		// The object is already registered and partly filled; the mark lets the next collection
		// free it.
		Object->MarkAsGarbage();
		return nullptr;
	}
	// Comes last, so it sees the imported properties with their references resolved.
	Object->PostLoad();
	return Object;
}

// An object "A" in package "/Game/Levels/A" gives "/Game/Levels/A.A", the form ParseObjectPath
// accepts.
FSoftObjectPath::FSoftObjectPath(const UObject* Object) : Path(Object ? Object->GetPathName() : FString())
{
}

// A null path returns null without a report, since the loader is not called.
UObject* FSoftObjectPath::TryLoad() const
{
	return IsNull() ? nullptr : StaticLoadObject(UObject::StaticClass(), nullptr, *Path);
}
