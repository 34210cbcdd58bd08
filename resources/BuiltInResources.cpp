/*
 * Hands the built-in Chinese table to the shared resource lookup.
 */
#include "resources/BuiltInResources.h"

#include "platform/base/Resources.h"

void RegisterBuiltInResources() { RegisterResourceSet(*PelagorChineseResourceTable()); }
