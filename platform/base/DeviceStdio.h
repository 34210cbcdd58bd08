// CRT-style wide-name stdio over the device file system. The returned FILE* is a
// normal stdio stream (fread, fwrite, fgets, fscanf, fseek, ftell, fclose...),
// whose writes reach the disk through the same write path as CFile.
#pragma once

#include <cstdio>

// mode as for fopen ("rb", "wb", "wt", "a", "r+b"...; 't' and 'b' are ignored).
// Returns nullptr (last error set) on failure.
FILE* _wfopen(const wchar_t* devicePath, const wchar_t* mode);
