// Per-point functions of the coordinate engine marked with GEO_PER_POINT are
// built twice, for the baseline x86-64 and for processors with fused
// multiply-add (x86-64-v3), and the loader picks one as the program starts.
// Their series and polynomials are chains of multiply-adds: fused, the
// transverse Mercator inverse takes a fifth less time. (Marking a short
// function whose time is mostly library calls costs more through the loader's
// table than fusing gains: the stereographic inverse stays unmarked; its
// forward, all series, is marked.) The two builds may differ in the last bit
// of a result, as the system mathematics library's own builds do.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GEO_PER_POINT __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define GEO_PER_POINT
#endif
