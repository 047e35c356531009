#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class UPackage;

enum ELoadFlags : uint32
{
	LOAD_None = 0,
	// No report when the asset is missing.
	LOAD_NoWarn = 1u << 1,
	LOAD_Quiet = 1u << 2,
};

// Loads the object at an asset path, "/Game/<dir>/<Name>.<Name>" (a file under Content/) or
// "/Engine/..." (built into the engine). Synchronous; game thread only.
// - The name after the dot must equal the last path element; paths compare exactly (letter case
//   counts, as it does for the files). A path that could leave the content folder ("..", empty
//   or "." segments, backslashes, control characters, ':') is treated as missing.
// - The same path always gives the same object: loaded objects are kept (rooted) for the session,
//   inside a UPackage named by the package path ("/Game/<dir>/<Name>"). Misses are remembered too,
//   so asking again for a missing path costs a lookup.
// - Null when the asset is missing, malformed, or not of Class (UObject when null).
// - A missing asset is reported on stderr unless LoadFlags has LOAD_NoWarn or LOAD_Quiet; a
//   malformed file, and an asset of the wrong class, are always reported with the file and the
//   reason. Each distinct report is printed once per content folder.
// InOuter, Filename and the remaining arguments are accepted for call compatibility and ignored.
UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Path, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None,
	void* Sandbox = nullptr, bool bAllowObjectReconciliation = true, void* InstancingContext = nullptr);

template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Path, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None)
{
	return Cast<T>(StaticLoadObject(T::StaticClass(), Outer, Path, Filename, LoadFlags));
}

// The already loaded object at Path, or null. Never touches the disk.
UObject* FindLoadedObject(const FString& Path);

// What a loader is asked to make.
struct FAssetLoadRequest
{
	// "/Game/Vantorel/Levels/DA_Level_01.DA_Level_01"
	FString ObjectPath;
	// The object name after the dot: "DA_Level_01".
	FName ObjectName;
	// The file on disk.
	FString FilePath;
	// The package made for this asset: the outer to give the new object.
	UPackage* Package = nullptr;
	// The class the first caller asked for. A loader makes what its file holds; the engine then
	// refuses the object for a caller whose class it is not.
	UClass* RequestedClass = nullptr;
};

// Makes the asset from its file, or returns null and says why in OutError.
using FAssetLoaderFunc = TFunction<UObject*(const FAssetLoadRequest& Request, FString& OutError)>;

// Content files are found by extension: "/Game/A/B.B" looks for Content/A/B.<ext> for each
// registered extension, in registration order; the first file that exists is the asset. ".json"
// is registered by the engine itself and comes first (see LoadJsonAsset). Registering an
// extension again replaces its loader and keeps its place. Extension: ".glb" or "glb".
void RegisterAssetLoader(const TCHAR* Extension, FAssetLoaderFunc Loader);

// The loader of ".json" assets. The file holds one JSON object. Its optional "Class" key names
// the class to make, by code name ("UEchoLevelAsset") or short name ("EchoLevelAsset"); without
// it the requested class is made. Every other key is a reflected property of that class, read
// with ImportObjectProperties; an object reference is an asset path, loaded quietly. PostLoad
// runs after the properties are read. Invalid JSON (with line and column), an unknown or
// abstract class, an unknown property or a mistyped value refuse the file.
UObject* LoadJsonAsset(const FAssetLoadRequest& Request, FString& OutError);

// True for a path of the form "/<Root>/<dirs>/<Name>.<Name>" that stays inside its root.
bool IsValidObjectPath(const FString& ObjectPath);

// An object built by code rather than read from a file, e.g. "/Engine/BasicShapes/Cube.Cube".
// The maker runs on the first load of the path; it should make the object inside Package with
// ObjectName. A built-in path wins over a file of the same path. "/Engine/" paths exist only
// when registered here.
void RegisterBuiltinAsset(const TCHAR* ObjectPath, TFunction<UObject*(UPackage* Package, FName ObjectName)> Maker);

// The folder that "/Game/" maps onto. Found from $VANTOREL_CONTENT_DIR, else a "Content" folder
// beside or above the executable, else in or above the working directory.
FString GetContentDir();
// Points "/Game/" at another folder (tests, tools). Forgets every "/Game/" path loaded or missed
// so far; their objects are no longer rooted but stay until collected.
void SetContentDir(const FString& Directory);

// Forgets every loaded and missed path, built-in ones included (tests); the objects are no longer
// rooted and stay until collected. Registered loaders and built-in makers stay.
void ResetLoadedAssetsForTests();

// A path to an asset, as a soft pointer stores it.
struct FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const TCHAR* InPath) : Path(InPath ? InPath : TEXT("")) {}
	FSoftObjectPath(const FString& InPath) : Path(InPath) {}
	explicit FSoftObjectPath(const UObject* Object);

	bool IsNull() const { return Path.IsEmpty(); }
	bool IsValid() const { return !IsNull(); }
	const FString& ToString() const { return Path; }
	UObject* ResolveObject() const { return IsNull() ? nullptr : FindLoadedObject(Path); }
	UObject* TryLoad() const;
	bool operator==(const FSoftObjectPath& Other) const { return Path == Other.Path; }

	FString Path;
};

// A reference to an asset by path that loads only when asked.
template <typename T>
class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	TSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	TSoftObjectPtr(T* Object) : Path(FSoftObjectPath(static_cast<const UObject*>(Object))), Cached(Object) {}

	// The object if it is already in memory.
	T* Get() const
	{
		if (T* Known = Cached.Get())
		{
			return Known;
		}
		T* Found = Cast<T>(Path.ResolveObject());
		Cached = Found;
		return Found;
	}
	// Loads by path when not yet in memory; null when missing or the path is unset.
	T* LoadSynchronous() const
	{
		if (T* Known = Get())
		{
			return Known;
		}
		if (Path.IsNull())
		{
			return nullptr;
		}
		T* Loaded = Cast<T>(StaticLoadObject(T::StaticClass(), nullptr, *Path.ToString()));
		Cached = Loaded;
		return Loaded;
	}
	bool IsNull() const { return Path.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return !IsNull() && !IsValid(); }
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	FString ToString() const { return Path.ToString(); }
	void Reset()
	{
		Path = FSoftObjectPath();
		Cached = nullptr;
	}
	T* operator->() const { return Get(); }
	explicit operator bool() const { return IsValid(); }
	bool operator==(const TSoftObjectPtr& Other) const { return Path == Other.Path; }

private:
	FSoftObjectPath Path;
	mutable TWeakObjectPtr<T> Cached;
};

// Finds an asset once, in a constructor; keep it in a function-local static so the lookup runs
// once per process. A missing path is reported on stderr and leaves Object null.
namespace ConstructorHelpers
{
template <typename T>
struct FObjectFinder
{
	explicit FObjectFinder(const TCHAR* Path)
	{
		Object = LoadObject<T>(nullptr, Path);
		if (Object)
		{
			Object->AddToRoot();
		}
	}
	bool Succeeded() const { return Object != nullptr; }
	T* Object = nullptr;
};

template <typename T>
struct FClassFinder
{
	explicit FClassFinder(const TCHAR* ClassName) : Class(UClass::FindClass(FString(ClassName))) {}
	bool Succeeded() const { return Class != nullptr; }
	TSubclassOf<T> Class;
};
} // namespace ConstructorHelpers
