#pragma once
// The decode module turns the bytes of a photo file into upright-ready RGBA pixels: one decoder
// per format behind the registry, the RAW bridge, orientation, resampling and the memory bounds
// of a decode. It uses only base, platform, observability, compute and exif.
//
// Callers decode through the registry; the format decoders' own headers are for the tests, the
// fuzz target and the few callers that need one format.
#include "core/decode/decoder_registry.h"
#include "core/decode/media_decoder.h"
#include "core/decode/orient.h"
#include "core/decode/picture_file.h"
