#pragma once

// Messages the engine itself shows (the string-table texts are shown by the
// callers that own them).
void ShowMatrixSingularMessage();
