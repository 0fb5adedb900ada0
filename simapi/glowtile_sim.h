/* SPDX-License-Identifier: MIT */
/* The C interface of the GlowTileSimDll simulation library: seven functions, shared by the
 * front end (which binds them at run time) and by any library that stands in for the maker's. */
#ifndef GLOWTILE_SIM_H
#define GLOWTILE_SIM_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define GLOWTILE_CALL __stdcall
#else
#define GLOWTILE_CALL
#endif

#if defined(_WIN32)
#define GLOWTILE_EXPORT __declspec(dllexport)
#else
#define GLOWTILE_EXPORT __attribute__((visibility("default")))
#endif

/* Bytes in one picture: 26 columns by 20 rows, one brightness byte per LED. */
#define GLOWTILE_PICTURE_SIZE 520
/* Size of the buffer the front end hands to GlowTileSimInfo. */
#define GLOWTILE_INFO_SIZE 1024

#ifdef __cplusplus
extern "C" {
#endif

GLOWTILE_EXPORT uint32_t GLOWTILE_CALL GlowTileSimInit(const char *path);
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimExit(uint32_t handle);
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimStep(uint32_t handle);
GLOWTILE_EXPORT uint16_t GLOWTILE_CALL GlowTileSimGetPicture(uint32_t handle, uint8_t *picture);
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetKeyState(uint32_t handle, uint8_t keys);
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimSetSnesKeyState(uint32_t handle, uint8_t pad,
                                                                 uint16_t state);
GLOWTILE_EXPORT int32_t GLOWTILE_CALL GlowTileSimInfo(char *buffer, int32_t size);

typedef uint32_t(GLOWTILE_CALL *GlowTileSimInitFn)(const char *);
typedef int32_t(GLOWTILE_CALL *GlowTileSimExitFn)(uint32_t);
typedef uint16_t(GLOWTILE_CALL *GlowTileSimStepFn)(uint32_t);
typedef uint16_t(GLOWTILE_CALL *GlowTileSimGetPictureFn)(uint32_t, uint8_t *);
typedef int32_t(GLOWTILE_CALL *GlowTileSimSetKeyStateFn)(uint32_t, uint8_t);
typedef int32_t(GLOWTILE_CALL *GlowTileSimSetSnesKeyStateFn)(uint32_t, uint8_t, uint16_t);
typedef int32_t(GLOWTILE_CALL *GlowTileSimInfoFn)(char *, int32_t);

#ifdef __cplusplus
}
#endif

#endif
