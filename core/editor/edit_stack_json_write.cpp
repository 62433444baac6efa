/*
 * Builds an edit stack's JSON as one growing string, in stack order. Each op opens with its type
 * tag, and the visitor then picks the fields overload for the record it holds; since the tag comes
 * first, every later member can bring its own leading comma. An empty stack gives {"ops":[]}.
 */
#include "core/editor/edit_stack_json.h"
#include "core/editor/float_text.h"

namespace quillory {
namespace {

class Writer {
 public:
  std::string out;

  // The text goes in unquoted and unescaped, so a string value must arrive with its quotes.
  void member(std::string_view name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    out += text;
  }
  void number(std::string_view name, float value) { member(name, float_canonical_text(value)); }
  void number(std::string_view name, std::uint32_t value) { member(name, std::to_string(value)); }

  void adjust_members(const Adjust& adjust) {
    // Names and fields pair by index, so both tables must keep one order.
    for (std::size_t i = 0; i < kAdjustFields.size(); ++i) number(kAdjustFieldNames[i], adjust.*kAdjustFields[i]);
  }

  void op(const EditOp& op) {
    out += "{\"type\":\"";
    // The tag is found by variant index: kEditOpTags must follow the order of EditOp's
    // alternatives.
    out += kEditOpTags[op.index()];
    out += '"';
    std::visit([&](const auto& record) { fields(record); }, op);
    out += '}';
  }

 private:
  void fields(const Adjust& adjust) { adjust_members(adjust); }
  void fields(const CropRotate& crop) {
    number("rect_x", crop.rect_x);
    number("rect_y", crop.rect_y);
    number("rect_w", crop.rect_w);
    number("rect_h", crop.rect_h);
    number("rotation_deg", crop.rotation_deg);
  }
  void fields(const MaskedAdjust& masked) {
    member("mask", "\"subject\"");
    member("invert", masked.invert ? "true" : "false");
    out += ",\"adjust\":{";
    const std::size_t open = out.size();
    adjust_members(masked.adjust);
    out.erase(open, 1);  // the nested object's first member has no comma before it
    out += '}';
  }
  void fields(const BackgroundRemoval&) { member("mask", "\"subject\""); }
};

}  // namespace

std::string edit_stack_write_json(const EditStack& stack) {
  Writer writer;
  writer.out = "{\"ops\":[";
  for (std::size_t i = 0; i < stack.ops.size(); ++i) {
    if (i > 0) writer.out += ',';
    writer.op(stack.ops[i]);
  }
  writer.out += "]}";
  return writer.out;
}

// Parsing the written text keeps both forms in step.
Json edit_stack_to_content(const EditStack& stack) { return Json::parse(edit_stack_write_json(stack)); }

}  // namespace quillory
