// SPDX-License-Identifier: MIT
#pragma once
/* Camera finder: searches the local network for cameras and checks credentials
   with one. C interface, no toolkit types. See docs/discovery.md. */
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define PELQ_API __attribute__((visibility("default")))
#else
#define PELQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PELQ_RECORD_SIZE = 388,
  PELQ_OFFSET_IP = 12,
  PELQ_ROOM_IP = 84,
  PELQ_OFFSET_NAME = 96,
  PELQ_ROOM_NAME = 64,
  PELQ_OFFSET_PORT = 160,
  PELQ_OFFSET_MAC = 164,
  PELQ_ROOM_MAC = 6,
  PELQ_OFFSET_VENDOR = 170,
  PELQ_ROOM_VENDOR = 128,
  PELQ_OFFSET_MODEL = 298,
  PELQ_ROOM_MODEL = 32,
  PELQ_OFFSET_FIRMWARE = 330,
  PELQ_ROOM_FIRMWARE = 58
};
#ifdef __cplusplus
/* Each room starts where the one before it ends (the port has four bytes, two of them
   spare), and the last one ends the record. */
static_assert(PELQ_OFFSET_IP + PELQ_ROOM_IP == PELQ_OFFSET_NAME, "name follows the address");
static_assert(PELQ_OFFSET_NAME + PELQ_ROOM_NAME == PELQ_OFFSET_PORT, "port follows the name");
static_assert(PELQ_OFFSET_PORT + 4 == PELQ_OFFSET_MAC, "MAC follows the port");
static_assert(PELQ_OFFSET_MAC + PELQ_ROOM_MAC == PELQ_OFFSET_VENDOR, "vendor follows the MAC");
static_assert(PELQ_OFFSET_VENDOR + PELQ_ROOM_VENDOR == PELQ_OFFSET_MODEL,
              "model follows the vendor");
static_assert(PELQ_OFFSET_MODEL + PELQ_ROOM_MODEL == PELQ_OFFSET_FIRMWARE,
              "firmware follows the model");
static_assert(PELQ_OFFSET_FIRMWARE + PELQ_ROOM_FIRMWARE == PELQ_RECORD_SIZE,
              "firmware ends the record");
#endif

/* wParam of the notification message. */
enum { FINDER_NOTIFY_DONE = 1, FINDER_NOTIFY_CAMERA = 100 };

typedef struct PelqSearch* PelqHandle;

/* The window a search reports to. post() must run task(arg) later on the
   window's own thread (it may be called from any thread); the library then
   calls send() there, synchronously, for the message itself: lParam points
   to a record valid only during that call. A task that runs after its search
   was destroyed delivers nothing. */
typedef struct PelqWindow {
  void* context;
  void (*post)(void* context, void (*task)(void* arg), void* arg);
  intptr_t (*send)(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
} PelqWindow;

PELQ_API PelqHandle PelqCreateSearch(uint32_t reserved);
PELQ_API void PelqDestroySearch(PelqHandle search);
/* The window structure is copied. */
PELQ_API int32_t PelqSetNotifyWindow(PelqHandle search, const PelqWindow* window, uint32_t message);
PELQ_API int32_t PelqStartSearch(PelqHandle search, uint32_t mode);
/* mac points to the macAddress of a record this search delivered; -1 when unknown. */
PELQ_API int32_t PelqGetCameraIndex(PelqHandle search, const uint8_t* mac);
PELQ_API int32_t PelqSetLogin(PelqHandle search, int32_t cameraIndex, const char* userName,
                              const char* password);
/* 0: the credentials handed over last are accepted; nonzero: refused or no answer. */
PELQ_API int32_t PelqCheckLogin(PelqHandle search, int32_t cameraIndex);
/* Fills a 388-byte record; 0 on success, nonzero for a bad index or pointer. */
PELQ_API int32_t PelqGetCameraInfoL(PelqHandle search, int32_t cameraIndex, void* record,
                                    uint32_t* size);

/* Added to the eight: unicast destinations for a search that has not started, beside
   the user's stored search targets. targets lists IPv4 addresses and ranges ("ADDR" or
   "ADDR/PREFIX", prefix 22 to 32) separated by commas, spaces or line ends. 0 when all
   were taken; -1, and nothing taken, for a null argument, a started search or an entry
   that is not a target. See docs/discovery.md. */
PELQ_API int32_t PelqAddSearchTargets(PelqHandle search, const char* targets);

#ifdef __cplusplus
}
#endif
