#pragma once
// The built bridge library, opened the way the program opens it, with its six exports bound.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rawlink/quillory_rawlink.h"

namespace quillory::testing {

struct BridgeHandle {
  void* handle = nullptr;
  quillory_rawlink_abi_version_fn abi_version = nullptr;
  quillory_rawlink_decode_fn decode = nullptr;
  quillory_rawlink_dimensions_fn dimensions = nullptr;
  quillory_rawlink_preview_fn preview = nullptr;
  quillory_rawlink_free_buffer_fn free_buffer = nullptr;
  quillory_rawlink_set_thread_limit_fn set_thread_limit = nullptr;

  static const BridgeHandle& get() {
    static const BridgeHandle bridge = open();
    return bridge;
  }

 private:
  template <class Fn>
  static Fn bind(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
  }
  static BridgeHandle open() {
    BridgeHandle b;
    const std::string path = std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so";
    b.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (b.handle == nullptr) {
      ADD_FAILURE() << "cannot open " << path << ": " << dlerror();
      return b;
    }
    b.abi_version = bind<quillory_rawlink_abi_version_fn>(b.handle, "quillory_rawlink_abi_version");
    b.decode = bind<quillory_rawlink_decode_fn>(b.handle, "quillory_rawlink_decode");
    b.dimensions = bind<quillory_rawlink_dimensions_fn>(b.handle, "quillory_rawlink_dimensions");
    b.preview = bind<quillory_rawlink_preview_fn>(b.handle, "quillory_rawlink_preview");
    b.free_buffer = bind<quillory_rawlink_free_buffer_fn>(b.handle, "quillory_rawlink_free_buffer");
    b.set_thread_limit =
        bind<quillory_rawlink_set_thread_limit_fn>(b.handle, "quillory_rawlink_set_thread_limit");
    return b;
  }
};

// The results of one call, with the library's buffer already handed back.
struct BridgeCall {
  std::int32_t status = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string error;
};

// Calls an export that hands out a buffer, copies the buffer and hands it back.
template <class Export>
BridgeCall bridge_buffer_call(Export&& call_export) {
  BridgeCall call;
  std::uint8_t* ptr = nullptr;
  std::uint64_t len = 0;
  char err[512] = {};
  call.status = call_export(&ptr, &len, &call, err);
  call.error = err;
  if (call.status == 0) {
    call.bytes.assign(ptr, ptr + len);
    BridgeHandle::get().free_buffer(ptr, len);
  }
  return call;
}

inline BridgeCall bridge_decode(const std::vector<std::uint8_t>& file) {
  return bridge_buffer_call([&](std::uint8_t** ptr, std::uint64_t* len, BridgeCall* call, char* err) {
    return BridgeHandle::get().decode(file.data(), file.size(), ptr, len, &call->width,
                                      &call->height, err, 512);
  });
}

inline BridgeCall bridge_preview(const std::vector<std::uint8_t>& file) {
  return bridge_buffer_call([&](std::uint8_t** ptr, std::uint64_t* len, BridgeCall*, char* err) {
    return BridgeHandle::get().preview(file.data(), file.size(), ptr, len, err, 512);
  });
}

inline BridgeCall bridge_dimensions(const std::vector<std::uint8_t>& file) {
  const BridgeHandle& b = BridgeHandle::get();
  BridgeCall call;
  char err[512] = {};
  call.status = b.dimensions(file.data(), file.size(), &call.width, &call.height, err, sizeof err);
  call.error = err;
  return call;
}

}  // namespace quillory::testing
