// What the program must say when it opens a damaged data file, shared by the rows
// that open one at start-up and those that switch to one on the data-file page.
#pragma once

#include <string>

#include "tests/damaged/DamagedFiles.h"

// Two whole records: cut or stretched, one of them is left.
std::string SoundDataFile();

// A file of which no line is a record is said once, naming `name`; one whole record
// left opens quietly, and an empty file is a fresh one. The store must hold what is left.
std::string DataFileOpenedVerdict(Damage how, const std::wstring& name);
