#pragma once
// The editor module renders an asset's non-destructive edit stack (tone and colour, crop and
// straighten, masked adjustments, background removal), reads and writes the stack's JSON, and
// writes edited copies. It uses only base, platform, compute and decode.
//
// The pixel steps give the same bytes on every computer: the module is compiled without fused
// multiply-add contraction.
#include "core/editor/edit_stack.h"
#include "core/editor/edit_stack_apply.h"
#include "core/editor/edit_stack_json.h"
#include "core/editor/export/edited_export.h"
