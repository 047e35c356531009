#pragma once

#include "CoreMinimal.h"

class UClass;
class UObject;

enum EObjectFlags : uint32
{
	RF_NoFlags = 0,
	RF_Public = 1u << 0,
	RF_Standalone = 1u << 1,
	RF_Transactional = 1u << 2,
	RF_Transient = 1u << 3,
	RF_ClassDefaultObject = 1u << 4,
	RF_ArchetypeObject = 1u << 5,
	RF_DefaultSubObject = 1u << 6,
};

constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(A) & static_cast<uint32>(B));
}
constexpr EObjectFlags operator~(EObjectFlags A)
{
	return static_cast<EObjectFlags>(~static_cast<uint32>(A));
}

// Property flags: what reflection may do with a property.
enum EPropertyFlags : uint64
{
	CPF_None = 0,
	// Set from map and data files.
	CPF_Edit = 1ull << 0,
	// Read and written by save games and data assets.
	CPF_SaveGame = 1ull << 1,
	// Never stored.
	CPF_Transient = 1ull << 2,
	CPF_BlueprintVisible = 1ull << 3,
};

constexpr EPropertyFlags operator|(EPropertyFlags A, EPropertyFlags B)
{
	return static_cast<EPropertyFlags>(static_cast<uint64>(A) | static_cast<uint64>(B));
}

// Declares the reflection of an object class. Put it first in the class body; IMPLEMENT_CLASS in
// one source file defines it.
#define DECLARE_CLASS(TClass, TSuperClass)                                                         \
public:                                                                                            \
	using ThisClass = TClass;                                                                      \
	using Super = TSuperClass;                                                                     \
	static UClass* StaticClass();                                                                  \
	static void StaticRegisterReflection(class FClassBuilder& Class);                             \
                                                                                                   \
private:
