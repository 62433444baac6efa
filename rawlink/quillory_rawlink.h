/* The RAW bridge's C interface: six functions that pass only integers, pointers and lengths.
 * The program binds them by name at run time; the bridge is interface version 3.
 * Status values: 0 success, -1 handled failure (text in err_buf), -2 internal failure caught
 * at the boundary (text in err_buf), -3 a required pointer was null (nothing done), -4 the
 * file's image data is missing, cut short or corrupt (text in err_buf; decode and dimensions
 * only), which a caller may meet with the file's preview. A caller that knows only -1 to -3
 * takes -4 for a failure like -1. */
#ifndef QUILLORY_RAWLINK_H
#define QUILLORY_RAWLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUILLORY_RAWLINK_EXPORT __attribute__((visibility("default")))

QUILLORY_RAWLINK_EXPORT uint32_t quillory_rawlink_abi_version(void);
QUILLORY_RAWLINK_EXPORT int32_t quillory_rawlink_decode(const uint8_t* data, uint64_t len,
                                                        uint8_t** out_ptr, uint64_t* out_len,
                                                        uint32_t* out_width, uint32_t* out_height,
                                                        char* err_buf, uint64_t err_cap);
QUILLORY_RAWLINK_EXPORT int32_t quillory_rawlink_dimensions(const uint8_t* data, uint64_t len,
                                                            uint32_t* out_width,
                                                            uint32_t* out_height, char* err_buf,
                                                            uint64_t err_cap);
QUILLORY_RAWLINK_EXPORT int32_t quillory_rawlink_preview(const uint8_t* data, uint64_t len,
                                                         uint8_t** out_ptr, uint64_t* out_len,
                                                         char* err_buf, uint64_t err_cap);
QUILLORY_RAWLINK_EXPORT void quillory_rawlink_free_buffer(uint8_t* buf, uint64_t len);
QUILLORY_RAWLINK_EXPORT int32_t quillory_rawlink_set_thread_limit(uint32_t threads);

typedef uint32_t (*quillory_rawlink_abi_version_fn)(void);
typedef int32_t (*quillory_rawlink_decode_fn)(const uint8_t*, uint64_t, uint8_t**, uint64_t*,
                                              uint32_t*, uint32_t*, char*, uint64_t);
typedef int32_t (*quillory_rawlink_dimensions_fn)(const uint8_t*, uint64_t, uint32_t*, uint32_t*,
                                                  char*, uint64_t);
typedef int32_t (*quillory_rawlink_preview_fn)(const uint8_t*, uint64_t, uint8_t**, uint64_t*,
                                               char*, uint64_t);
typedef void (*quillory_rawlink_free_buffer_fn)(uint8_t*, uint64_t);
typedef int32_t (*quillory_rawlink_set_thread_limit_fn)(uint32_t);

#define QUILLORY_RAWLINK_OK 0
#define QUILLORY_RAWLINK_FAILED (-1)
#define QUILLORY_RAWLINK_PANIC (-2)
#define QUILLORY_RAWLINK_NULL_POINTER (-3)
#define QUILLORY_RAWLINK_DAMAGED (-4)

#ifdef __cplusplus
}
#endif

#endif
