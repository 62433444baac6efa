/*
 * Pins the JSON form of an edit stack from both sides: the exact text the writer gives, and what
 * the reader takes or refuses. Accepted input goes through a read and a second write, so a looser
 * spelling is judged by the canonical text it turns into. Refused input is judged by its message,
 * which for text ends in a line and column and for already parsed JSON has no position. The two
 * small readers near the top carry most of the tables, and the expected strings are compared byte
 * for byte, so a change of member order, float spelling or wording shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/editor/edit_stack_json.h"
#include "core/editor/float_text.h"

namespace quillory {
namespace {

// Members stand in the writer's fixed order, floats keep a decimal point even when whole, and the
// rectangle's integers have none.
const std::string kExample =
    R"({"ops":[{"type":"adjust","exposure":0.5,"highlights":0.0,"shadows":0.0,"contrast":0.1,"brightness":0.0,)"
    R"("saturation":0.0,"vibrance":0.0,"warmth":0.0,"tint":0.0,"sharpness":0.0},{"type":"crop_rotate",)"
    R"("rect_x":12,"rect_y":8,"rect_w":3000,"rect_h":2000,"rotation_deg":-2.5}]})";

// Callers cut this string by character count: the leading "exposure":0.0, is 15 characters long,
// so substr(15) leaves the nine members after it. Reordering or respelling the members breaks
// those offsets.
std::string zero_adjust_members() {
  return R"("exposure":0.0,"highlights":0.0,"shadows":0.0,"contrast":0.0,"brightness":0.0,"saturation":0.0,)"
         R"("vibrance":0.0,"warmth":0.0,"tint":0.0,"sharpness":0.0)";
}

// A refusal comes back as text with an "error: " prefix, which can't equal canonical JSON, so a
// failing table row prints the reader's reason instead of dereferencing an empty result.
std::string read_back(std::string_view text) {
  auto stack = edit_stack_from_json(text);
  if (!stack) return "error: " + stack.error().message;
  return edit_stack_write_json(*stack);
}

// The mirror image of read_back: input that is wrongly accepted yields a fixed sentence that
// matches no expected message.
std::string read_error(std::string_view text) {
  auto stack = edit_stack_from_json(text);
  return stack ? "read without error" : stack.error().message;
}

TEST(EditStackJson, CanonicalExampleIsWrittenByteForByte) {
  EditStack stack;
  Adjust adjust;
  adjust.exposure = 0.5f;
  // 0.1f is not exactly one tenth, yet it must be written as 0.1: the shortest digits that read
  // back to the same float, not the digits of its double value.
  adjust.contrast = 0.1f;
  stack.ops.push_back(adjust);
  stack.ops.push_back(CropRotate{12, 8, 3000, 2000, -2.5f});
  EXPECT_EQ(edit_stack_write_json(stack), kExample);
  EXPECT_EQ(edit_stack_write_json(EditStack{}), R"({"ops":[]})");
}

TEST(EditStackJson, EveryStackOfTheTableRoundTrips) {
  Adjust all;
  float value = -1.75f;
  // Gives each field its own value, starting near -1.45 and then -1.15, so two fields swapped by
  // the writer or the reader can't cancel out unnoticed.
  for (auto field : kAdjustFields) all.*field = (value += 0.3f);
  // The rows reach for the edges: the largest unsigned 32-bit integer, a negative zero angle, the
  // largest finite float, a subnormal one, and values on both sides of the switch to exponent
  // form.
  const std::vector<EditStack> stacks = {
      {},
      {{Adjust{}}},
      {{all, CropRotate{0, 0, 1, 1, 45.0f}}},
      {{MaskedAdjust{MaskSource::Subject, true, all}, BackgroundRemoval{}, CropRotate{4294967295u, 7, 9, 4294967295u, -0.0f}}},
      // Stored unchanged although the renderer refuses them.
      {{CropRotate{1, 2, 3, 4, 60.0f}, MaskedAdjust{MaskSource::Subject, false, Adjust{}}}},
      {{Adjust{3.4028235e38f, -1e-7f, 1e13f, 1e-45f, 0.1f, 123456.79f, -0.000001f, 1e12f, 9.999999e12f, 1.5e-7f}}},
  };
  for (const EditStack& stack : stacks) {
    const std::string text = edit_stack_write_json(stack);
    auto read = edit_stack_from_json(text);
    ASSERT_TRUE(read) << text << ": " << read.error().message;
    EXPECT_EQ(*read, stack) << text;
    // Comparing the text as well catches a lost sign of zero, because -0.0 and 0.0 are equal as
    // floats but are written differently.
    EXPECT_EQ(edit_stack_write_json(*read), text);
  }
}

TEST(EditStackJson, FloatsTakeTheirShortestCanonicalForm) {
  // Plain decimals run from 0.000001 up to 1000000000000.0; 1e-7 and 1e+13 lie outside and take an
  // exponent, with an explicit plus sign when it is positive. NaN and infinity have no JSON number
  // and become null.
  const std::pair<float, std::string_view> cases[] = {
      {0.0f, "0.0"},          {-0.0f, "-0.0"},        {1.0f, "1.0"},
      {0.5f, "0.5"},          {-0.35f, "-0.35"},      {100.0f, "100.0"},
      {0.1f, "0.1"},          {0.000001f, "0.000001"}, {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},    {1e12f, "1000000000000.0"}, {1e13f, "1e+13"},
      {3.4028235e38f, "3.4028235e+38"}, {-2.5f, "-2.5"}, {123456.79f, "123456.79"},
      {0.00012345f, "0.00012345"}, {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(float_canonical_text(value), text) << text;
  // The plain form drops the ".0" of a whole number but otherwise shows the same shortest digits.
  EXPECT_EQ(float_plain_text(50.0f), "50");
  EXPECT_EQ(float_plain_text(45.5f), "45.5");
  EXPECT_EQ(float_plain_text(45.001f), "45.001");
}

TEST(EditStackJson, ReaderAcceptsEveryForm) {
  const std::string zero_adjust = R"({"ops":[{"type":"adjust",)" + zero_adjust_members() + "}]}";
  // Stacks and operations may each be an object or an array; in an array the operation's type
  // comes first and its values follow in member order. Unknown members are dropped, and adjust
  // values left out become zero. In the last row, size() - 42 cuts zero_adjust just before
  // "warmth": 13 characters for warmth, 11 for tint, 15 for sharpness and 3 closing brackets.
  // There 1e-50 underflows to 0.0, while -1e-400 keeps its sign as -0.0.
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"ops":[]})", R"({"ops":[]})"},
      {"[[]]", R"({"ops":[]})"},
      {" \n{ \"ops\" :\t[ ] , \"note\": {\"x\": [1, {\"y\": null}]} }\r\n", R"({"ops":[]})"},
      {R"({"ops":[{"type":"adjust"}]})", zero_adjust},
      {R"({"ops":[{"exposure":0,"type":"adjust","extra":"dropped"}]})", zero_adjust},
      {R"([[["adjust"]]])", zero_adjust},
      {R"({"ops":[{"type":"adjust","exposure":1}]})",
       R"({"ops":[{"type":"adjust","exposure":1.0,)" + zero_adjust_members().substr(15) + "}]}"},
      {R"({"ops":[["crop_rotate",12,8,3000,2000,-2.5],{"contrast":1e-1,"type":"adjust","exposure":5e-1}]})",
       R"({"ops":[{"type":"crop_rotate","rect_x":12,"rect_y":8,"rect_w":3000,"rect_h":2000,"rotation_deg":-2.5},)"
       R"({"type":"adjust","exposure":0.5,"highlights":0.0,"shadows":0.0,"contrast":0.1,"brightness":0.0,)"
       R"("saturation":0.0,"vibrance":0.0,"warmth":0.0,"tint":0.0,"sharpness":0.0}]})"},
      {R"({"ops":[{"type":"background_removal","mask":{"subject":null}},["background_removal",{}]]})",
       R"({"ops":[{"type":"background_removal","mask":"subject"},{"type":"background_removal","mask":"subject"}]})"},
      {R"({"ops":[["masked_adjust","subject",true,[0.25]]]})",
       R"({"ops":[{"type":"masked_adjust","mask":"subject","invert":true,"adjust":{"exposure":0.25,)" +
           zero_adjust_members().substr(15) + "}}]}"},
      // Beyond the double range downward an exponent still reads as zero.
      {R"({"ops":[{"type":"adjust","tint":-1e-400,"warmth":1e-50}]})", zero_adjust.substr(0, zero_adjust.size() - 42) +
                                                                              R"("warmth":0.0,"tint":-0.0,"sharpness":0.0}]})"},
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(read_back(text), canonical) << text;
}

TEST(EditStackJson, ReaderNamesTheFirstProblemAndWhereReadingStopped) {
  // Columns count from 1 and start again after a newline. A bad number is reported at its last
  // character: the -1 for rect_x fills columns 40 and 41, so the message says 41. A duplicate
  // member is reported after its value has been read, not at its name. Array lengths leave out the
  // leading type, so "crop_rotate" with four numbers has length 4, and of several missing fields
  // just the first is named.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]", "invalid length 0, expected an array of 1 element around the operations at line 1 column 2"},
      {"{\"ops\":[}", "expected a JSON value at line 1 column 9"},
      {"{\"ops\":[]} x", "trailing characters after the JSON value at line 1 column 12"},
      {"{}", "missing field `ops` at line 1 column 2"},
      {"{\"ops\":[],\"ops\":[]}", "duplicate field `ops` at line 1 column 18"},
      {"null", "invalid type: null, expected the edit stack (an object with \"ops\") at line 1 column 4"},
      {"{\"ops\":[{}]}", "missing field `type` at line 1 column 10"},
      {"{\"ops\":[{\"type\":\"adjust\",\"type\":\"adjust\"}]}", "duplicate field `type` at line 1 column 40"},
      {"{\"ops\":[{\"type\":\"Adjust\"}]}",
       "unknown variant `Adjust`, expected one of `adjust`, `crop_rotate`, `masked_adjust`, `background_removal` "
       "at line 1 column 24"},
      {"{\"ops\":[{\"type\":\"crop_rotate\",\"rect_y\":0}]}", "missing field `rect_x` at line 1 column 41"},
      {"{\"ops\":[{\"type\":\"crop_rotate\",\"rect_x\":-1,\"rect_y\":0,\"rect_w\":1,\"rect_h\":1,\"rotation_deg\":0}]}",
       "invalid value: integer `-1`, expected an unsigned 32-bit integer (0 to 4294967295) at line 1 column 41"},
      {"{\"ops\":[[\"crop_rotate\",0,0,300.0,1,0]]}",
       "invalid type: floating point `300.0`, expected an unsigned 32-bit integer (0 to 4294967295) at line 1 column "
       "32"},
      {"[[[\"crop_rotate\",0,0,1e1,1,0]]]",
       "invalid type: floating point `1e1`, expected an unsigned 32-bit integer (0 to 4294967295) at line 1 column 24"},
      {"[[[\"crop_rotate\",0,4294967296,1,1,0]]]",
       "invalid value: integer `4294967296`, expected an unsigned 32-bit integer (0 to 4294967295) at line 1 column "
       "29"},
      {"[[[\"crop_rotate\",0,0,1,1]]]", "invalid length 4, expected an array of 5 elements for a crop_rotate at line 1 "
                                         "column 25"},
      {"[[[\"adjust\",0,0,0,0,0,0,0,0,0,0,0]]]",
       "invalid length 11, expected an array of at most 10 elements for an adjust at line 1 column 34"},
      {"[[[\"masked_adjust\",\"subject\",1,[]]]]", "invalid type: integer `1`, expected a boolean at line 1 column 30"},
      {"[[[\"background_removal\",\"person\"]]]",
       "unknown variant `person`, expected `subject` at line 1 column 32"},
      {"[[[\"background_removal\",{\"subject\":1}]]]", "invalid type: integer `1`, expected null at line 1 column 36"},
      {"[[{\"type\":\"adjust\",\"exposure\":null}]]", "invalid type: null, expected a 32-bit float at line 1 column 34"},
      {"[[{\"type\":\"adjust\",\"tint\":1,\n\"tint\":2}]]", "duplicate field `tint` at line 2 column 8"},
      {"[[{\"type\":\"masked_adjust\",\"invert\":false,\"adjust\":{}}]]",
       "missing field `mask` at line 1 column 53"},
      {"[[{\"type\":\"adjust\",\"exposure\":\"1\"}]]",
       "invalid type: string \"1\", expected a 32-bit float at line 1 column 33"},
      {"[[7]]", "invalid type: integer `7`, expected an operation at line 1 column 3"},
      {"{\"ops\":{}}", "invalid type: a map, expected a sequence of operations at line 1 column 9"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
  EXPECT_EQ(EditStackJsonError{"x"}.display(), "edit stack JSON is malformed: x");
}

// A number a 32-bit float cannot hold would otherwise be written back as null, which no reader
// takes, and the stack would become unreadable everywhere.
TEST(EditStackJson, NumbersBeyondTheFloatRangeAreRefusedByName) {
  // The long integer lies exactly halfway between the largest finite float and 2^128. Rounding to
  // even would take it up to infinity, so it is the smallest positive number that must be refused;
  // 1e400 overflows even a double.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[[[\"adjust\",1e39]]]", "`1e39`"},
      {"[[[\"adjust\",0,-3.5e38]]]", "`-3.5e38`"},
      {"[[[\"adjust\",1e400]]]", "`1e400`"},
      {"[[[\"crop_rotate\",0,0,1,1,340282356779733661637539395458142568448]]]",
       "`340282356779733661637539395458142568448`"},
  };
  for (const auto& [text, value] : cases) {
    const std::string message = read_error(text);
    // Searches for a part of the message, since the position that follows differs from row to row.
    EXPECT_NE(message.find(std::string("invalid value: ") + std::string(value) + " lies outside the range of a 32-bit float"),
              std::string::npos)
        << message;
  }
  // The largest finite float is still accepted. The 49 characters end right after its digits, 36
  // for the text before the value and 13 for 3.4028235e+38.
  EXPECT_EQ(read_back("[[[\"adjust\",3.4028235e38]]]").substr(0, 49), R"({"ops":[{"type":"adjust","exposure":3.4028235e+38)");
  EXPECT_FALSE(edit_stack_from_content(Json::parse(R"({"ops":[["adjust",1e39]]})")));
}

TEST(EditStackJson, ParsedContentFollowsTheSameRulesWithoutAPosition) {
  auto read = edit_stack_from_content(Json::parse(R"({"other":1,"ops":[{"exposure":1,"type":"adjust"}]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<Adjust>(read->ops.at(0)).exposure, 1.0f);
  // 10.0 is whole but still a floating point number after parsing, so it is refused for an integer
  // field just as it is in text.
  const auto refused = edit_stack_from_content(Json::parse(R"([[["crop_rotate",0,0,10.0,1,0]]])"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "invalid type: floating point `10.0`, expected an unsigned 32-bit integer (0 to 4294967295)");
}

// A stack from a command, the catalogue or another computer holds at most 16 operations.
TEST(EditStackJson, OperationsAreBounded) {
  // Builds an object holding n short array-form adjusts, with a comma before each one but the
  // first.
  const auto ops = [](std::size_t n) {
    std::string text = "{\"ops\":[";
    for (std::size_t i = 0; i < n; ++i) text += (i ? ",[\"adjust\",0.5]" : "[\"adjust\",0.5]");
    return text + "]}";
  };
  auto most = edit_stack_from_json(ops(kEditStackMaxOps));
  ASSERT_TRUE(most) << most.error().message;
  // Spells the limit out as a number, so that changing kEditStackMaxOps alone fails here.
  EXPECT_EQ(most->ops.size(), 16u);
  // The refusal points at the bracket that closes the list: the text's last character is the outer
  // brace, so the bracket's column is the size minus one. The message gives the full count, not
  // the place where the limit was passed.
  EXPECT_EQ(read_error(ops(17)), "too many operations: 17, an edit stack holds at most 16 at line 1 column " +
                                     std::to_string(ops(17).size() - 1));
  const auto refused = edit_stack_from_content(Json::parse(ops(150000)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "too many operations: 150000, an edit stack holds at most 16");
}

// One operation that needs the mask is enough, wherever it stands in the stack, and a default
// MaskedAdjust counts although it adjusts nothing.
TEST(EditStackJson, SubjectMaskUseDecidesTheStoredVersion) {
  EXPECT_FALSE(edit_stack_uses_subject_mask({{Adjust{}, CropRotate{}}}));
  EXPECT_TRUE(edit_stack_uses_subject_mask({{Adjust{}, BackgroundRemoval{}}}));
  EXPECT_TRUE(edit_stack_uses_subject_mask({{MaskedAdjust{}}}));
}

}  // namespace
}  // namespace quillory
