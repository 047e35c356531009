/*
 * Shares one empty FText, built once on the first call.
 */
#include "Internationalization/Text.h"

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}
