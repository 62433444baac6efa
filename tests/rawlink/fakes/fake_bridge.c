/* A stand-in for the RAW bridge with scripted answers, so that the program's loader can be
 * tested against other interface versions, missing exports and the library's failure cases.
 * FAKE_ABI sets the reported version; FAKE_WITHOUT_DECODE leaves the decode export out. */
#include <stdlib.h>
#include <string.h>

#include "rawlink/quillory_rawlink.h"

enum {
  FAKE_OK = 0,
  FAKE_MALFORMED = 1,
  FAKE_EMPTY_ERROR = 2,
  FAKE_LONG_ERROR = 3,
  FAKE_REFUSE = 4
};

static int g_mode = FAKE_OK;
static int g_freed = 0;
static uint64_t g_freed_len = 0;
static uint32_t g_threads = 0;
static int g_dimension_calls = 0;
static uint8_t* g_preview = NULL;
static uint64_t g_preview_len = 0;

QUILLORY_RAWLINK_EXPORT void fake_bridge_set_mode(int mode) { g_mode = mode; }
QUILLORY_RAWLINK_EXPORT int fake_bridge_freed(void) { return g_freed; }
QUILLORY_RAWLINK_EXPORT uint64_t fake_bridge_freed_len(void) { return g_freed_len; }
QUILLORY_RAWLINK_EXPORT uint32_t fake_bridge_threads(void) { return g_threads; }
QUILLORY_RAWLINK_EXPORT int fake_bridge_dimension_calls(void) { return g_dimension_calls; }
/* The bytes preview hands out from now on (a copy); without them (len 0), four bytes of JPEG
 * markers. */
QUILLORY_RAWLINK_EXPORT void fake_bridge_set_preview(const uint8_t* bytes, uint64_t len) {
  free(g_preview);
  g_preview = NULL;
  g_preview_len = 0;
  if (len == 0) return;
  g_preview = (uint8_t*)malloc(len);
  memcpy(g_preview, bytes, len);
  g_preview_len = len;
}

static void put_error(char* buf, uint64_t cap, const char* text) {
  size_t n = strlen(text);
  if (buf == NULL || cap == 0) return;
  if (n > cap - 1) n = (size_t)(cap - 1);
  memcpy(buf, text, n);
  buf[n] = 0;
}

/* Answers -1 with the mode's text, or 0 when the mode is a success. */
static int32_t scripted_failure(char* err_buf, uint64_t err_cap) {
  static char long_text[601];
  if (g_mode == FAKE_EMPTY_ERROR) return -1;
  if (g_mode == FAKE_LONG_ERROR) {
    memset(long_text, 'a', 510);
    memcpy(long_text + 510, "\xC3\xA9", 2); /* an e-acute straddling the 511-byte cut */
    memset(long_text + 512, 'b', 88);
    long_text[600] = 0;
    put_error(err_buf, err_cap, long_text);
    return -1;
  }
  return 0;
}

uint32_t quillory_rawlink_abi_version(void) { return FAKE_ABI; }

#ifndef FAKE_WITHOUT_DECODE
int32_t quillory_rawlink_decode(const uint8_t* data, uint64_t len, uint8_t** out_ptr,
                                uint64_t* out_len, uint32_t* out_width, uint32_t* out_height,
                                char* err_buf, uint64_t err_cap) {
  int32_t status = scripted_failure(err_buf, err_cap);
  uint8_t* pixels;
  (void)data;
  (void)len;
  if (status != 0) return status;
  pixels = (uint8_t*)malloc(8);
  memset(pixels, 200, 8);
  *out_ptr = pixels;
  *out_len = 8;
  *out_width = g_mode == FAKE_MALFORMED ? 4 : 2;
  *out_height = g_mode == FAKE_MALFORMED ? 4 : 1;
  return 0;
}
#endif

int32_t quillory_rawlink_dimensions(const uint8_t* data, uint64_t len, uint32_t* out_width,
                                    uint32_t* out_height, char* err_buf, uint64_t err_cap) {
  int32_t status = scripted_failure(err_buf, err_cap);
  (void)data;
  (void)len;
  ++g_dimension_calls;
  if (status != 0) return status;
  *out_width = 3000;
  *out_height = 2000;
  return 0;
}

int32_t quillory_rawlink_preview(const uint8_t* data, uint64_t len, uint8_t** out_ptr,
                                 uint64_t* out_len, char* err_buf, uint64_t err_cap) {
  static const uint8_t kJpegStart[4] = {0xFF, 0xD8, 0xFF, 0xD9};
  int32_t status = scripted_failure(err_buf, err_cap);
  uint8_t* bytes;
  (void)data;
  (void)len;
  if (status != 0) return status;
  if (g_preview != NULL) {
    bytes = (uint8_t*)malloc(g_preview_len);
    memcpy(bytes, g_preview, g_preview_len);
    *out_len = g_preview_len;
  } else {
    bytes = (uint8_t*)malloc(sizeof kJpegStart);
    memcpy(bytes, kJpegStart, sizeof kJpegStart);
    *out_len = sizeof kJpegStart;
  }
  *out_ptr = bytes;
  return 0;
}

void quillory_rawlink_free_buffer(uint8_t* buf, uint64_t len) {
  ++g_freed;
  g_freed_len = len;
  free(buf);
}

int32_t quillory_rawlink_set_thread_limit(uint32_t threads) {
  g_threads = threads;
  return g_mode == FAKE_REFUSE ? -1 : 0;
}
