/*
 * Implements the two data asset classes with empty IMPLEMENT_CLASS bodies.
 */
#include "Engine/DataAsset.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UDataAsset)
{
}

IMPLEMENT_CLASS(UPrimaryDataAsset)
{
}
