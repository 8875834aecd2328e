// The mission record: making one, its compact and file forms, and the strict reading rules.
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "mission_storage/mission.hpp"

namespace corvane {
namespace {

// The record that kSampleFile spells out; change the two together. The quotes, the newline and the
// non-ASCII text are there to exercise escaping.
Mission sample() {
    Mission m;
    m.id = "0b5e8a8e-7f3c-4d2a-9c1e-2f4b6d8a0c1e";
    m.name = "日报";
    m.description = "每天 \"总结\"\n";
    m.conversation_id = "conv_1";
    m.trigger = {TriggerType::Interval, std::nullopt, 600};
    m.workflow = {"总结今天的消息", std::nullopt, {}};
    m.status = MissionStatus::Active;
    m.created_at = 1700000000;
    m.next_execution_time = 1700000600;
    return m;
}

// A raw string, so \" and \n stand here as two characters each, just as in the file. The indent,
// the key order and the missing final newline are all part of the comparison. The line layout
// matters too, because the error position test counts lines in it.
constexpr const char* kSampleFile = R"({
  "id": "0b5e8a8e-7f3c-4d2a-9c1e-2f4b6d8a0c1e",
  "name": "日报",
  "description": "每天 \"总结\"\n",
  "conversation_id": "conv_1",
  "trigger": {
    "trigger_type": "Interval",
    "cron": null,
    "interval_secs": 600
  },
  "workflow": {
    "prompt": "总结今天的消息",
    "model_id": null,
    "tools": []
  },
  "status": "Active",
  "created_at": 1700000000,
  "next_execution_time": 1700000600
})";

TEST(MissionRecord, FileFormIsExact) {
    EXPECT_EQ(*to_file_text(sample()), kSampleFile);

    Mission with_tools = sample();
    with_tools.workflow.tools = {"a", "b"};
    with_tools.workflow.model_id = "m\x01";
    const std::string text = *to_file_text(with_tools);
    EXPECT_NE(text.find("    \"model_id\": \"m\\u0001\",\n    \"tools\": [\n      \"a\",\n      \"b\"\n    ]\n  },"),
              std::string::npos)
        << text;
}

TEST(MissionRecord, CompactFormHasNoBlankOutsideStrings) {
    EXPECT_EQ(to_json(sample()).dump(),
              R"({"id":"0b5e8a8e-7f3c-4d2a-9c1e-2f4b6d8a0c1e","name":"日报","description":"每天 \"总结\"\n",)"
              R"("conversation_id":"conv_1","trigger":{"trigger_type":"Interval","cron":null,"interval_secs":600},)"
              R"("workflow":{"prompt":"总结今天的消息","model_id":null,"tools":[]},"status":"Active",)"
              R"("created_at":1700000000,"next_execution_time":1700000600})");
}

TEST(MissionRecord, MakePlansTheFirstRunFromTheFirstClockReading) {
    // Every reading moves this clock on by one, so the asserted times reveal which reading was
    // used. Each make_mission call takes two: the first call sees 1000 and 1001, the second 1002
    // and 1003.
    std::int64_t t = 1000;
    auto ticking = [&t] { return t++; };  // the second reading is a second later
    auto cron = make_mission("n", "d", "c", {TriggerType::Cron, "0 0 9 * * MON-FRI", 300}, {"p", {}, {}}, ticking);
    // A cron mission gets the first reading plus 60, 1000 + 60, whatever its expression or its
    // interval of 300 says. The creation time comes from the second reading.
    EXPECT_EQ(cron.next_execution_time, 1060);
    EXPECT_EQ(cron.created_at, 1001);
    EXPECT_EQ(cron.status, MissionStatus::Active);
    auto interval = make_mission("n", "d", "c", {TriggerType::Interval, {}, 600}, {"p", {}, {}}, ticking);
    // The third reading plus the interval: 1002 + 600.
    EXPECT_EQ(interval.next_execution_time, 1602);
    auto once = make_mission("n", "d", "c", {TriggerType::Once, {}, {}}, {"p", {}, {}}, ticking);
    // Without an interval there is nothing to add, so no time is planned. The field is still
    // written, as null, and not left out.
    EXPECT_EQ(once.next_execution_time, std::nullopt);
    EXPECT_NE(to_json(once).dump().find("\"next_execution_time\":null"), std::string::npos);
    // The largest unsigned interval doesn't fit a signed 64-bit time, so this covers both the
    // conversion and the addition.
    auto huge = make_mission("n", "d", "c", {TriggerType::Once, {}, std::numeric_limits<std::uint64_t>::max()},
                             {"p", {}, {}}, ticking);
    EXPECT_EQ(huge.next_execution_time, std::numeric_limits<std::int64_t>::max());  // saturates, never wraps

    // The fixed 4 is the UUID version digit, and [89ab] holds the variant bits of a random UUID.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(cron.id, v4)) << cron.id;
    EXPECT_TRUE(std::regex_match(interval.id, v4)) << interval.id;
    EXPECT_NE(cron.id, interval.id);
}

// Replaces the first occurrence only. A pattern that isn't found fails the test, since otherwise
// the case would quietly run on the unchanged sample.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each case changes one spot in a valid file, so a refusal can be traced to that change. The last
// cases replace or extend the whole text instead.
TEST(MissionRecord, ReadingRules) {
    const std::string base = kSampleFile;
    struct Case {
        std::string text;
        std::string error;  // empty: reads
    };
    // Unknown keys are skipped with everything nested in them, and key case counts, so "Status" is
    // unknown too. Optional fields may be absent or null, but `tools` may be neither. Integer
    // fields refuse any number written as a float, even 17e8, and take their full range:
    // -9223372036854775808 reads, while 9223372036854775808 is one too many. Structs may also be
    // arrays in field order: a trigger of two elements is too short, and a fourth element counts
    // as trailing characters.
    const std::vector<Case> cases = {
        {base, ""},
        {"  \n" + base + "\n\t ", ""},
        {replaced(base, "\"Active\"", "\"active\""),
         "unknown variant `active`, expected one of `Active`, `Completed`, `Failed`"},
        {replaced(base, "\"Interval\"", "\"interval\""),
         "unknown variant `interval`, expected one of `Cron`, `Interval`, `Once`"},
        {replaced(base, "\"Active\"", "{\"Completed\": null}"), ""},
        {replaced(base, "\"Active\"", "{\"Completed\": 1}"), "invalid type: integer `1`, expected unit variant"},
        {replaced(base, "\"Active\"", "3"), "invalid type: integer `3`, expected enum MissionStatus"},
        {replaced(base, ",\n  \"next_execution_time\": 1700000600", ""), ""},
        {replaced(base, ",\n    \"tools\": []", ""), "missing field `tools`"},
        {replaced(base, "\"tools\": []", "\"tools\": null"), "invalid type: null, expected a sequence"},
        {replaced(base, "\"tools\": []", "\"tools\": [\"a\", 1]"), "invalid type: integer `1`, expected a string"},
        {replaced(base, "\"status\"", "\"comment\": {\"x\": [1, {\"status\": 2}]},\n  \"status\""), ""},
        {replaced(base, "\"status\"", "\"Status\": 5,\n  \"status\""), ""},
        {replaced(base, "1700000000,", "1700000000.0,"), "invalid type: floating point `1700000000.0`, expected i64"},
        {replaced(base, "1700000000,", "17e8,"), "invalid type: floating point `1700000000.0`, expected i64"},
        {replaced(base, "1700000000,", "9223372036854775808,"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {replaced(base, "1700000000,", "-9223372036854775808,"), ""},
        {replaced(base, "\"interval_secs\": 600", "\"interval_secs\": -1"),
         "invalid value: integer `-1`, expected u64"},
        {replaced(base, "\"interval_secs\": 600", "\"interval_secs\": 18446744073709551615"), ""},
        {replaced(base, "\"interval_secs\": 600", "\"interval_secs\": \"600\""),
         "invalid type: string \"600\", expected u64"},
        {replaced(base, "\"name\": \"日报\",", "\"name\": \"日报\", \"name\": \"x\","), "duplicate field `name`"},
        {replaced(base, "\"name\": \"日报\"", "\"name\": 5"), "invalid type: integer `5`, expected a string"},
        {replaced(base, "\"cron\": null", "\"cron\": 1"), "invalid type: integer `1`, expected a string"},
        {replaced(base, "\"interval_secs\": 600", "\"interval_secs\": null"), ""},
        {replaced(base, "\"Interval\"", "\"Cron\""), ""},  // a Cron trigger without an expression still reads
        {replaced(base,
                  "\"trigger\": {\n    \"trigger_type\": \"Interval\",\n    \"cron\": null,\n    \"interval_secs\": "
                  "600\n  }",
                  "\"trigger\": [\"Cron\", \"0 * * * * *\", null]"),
         ""},
        {replaced(base,
                  "\"trigger\": {\n    \"trigger_type\": \"Interval\",\n    \"cron\": null,\n    \"interval_secs\": "
                  "600\n  }",
                  "\"trigger\": [\"Cron\", null]"),
         "invalid length 2, expected struct MissionTrigger with 3 elements"},
        {replaced(base,
                  "\"trigger\": {\n    \"trigger_type\": \"Interval\",\n    \"cron\": null,\n    \"interval_secs\": "
                  "600\n  }",
                  "\"trigger\": [\"Cron\", null, null, null]"),
         "trailing characters"},
        {replaced(base,
                  "\"trigger\": {\n    \"trigger_type\": \"Interval\",\n    \"cron\": null,\n    \"interval_secs\": "
                  "600\n  }",
                  "\"trigger\": \"x\""),
         "invalid type: string \"x\", expected struct MissionTrigger"},
        {R"(["i","n","d","c",["Once",null,5],["p",null,[]],"Failed",1,null])", ""},
        {R"(["i","n","d","c",["Once",null,5],["p",null,[]],"Failed",1])",
         "invalid length 8, expected struct Mission with 9 elements"},
        {"5", "invalid type: integer `5`, expected struct Mission"},
        {"\xEF\xBB\xBF" + base, "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {base + "x", "trailing characters"},
        {base + "{}", "trailing characters"},
        {R"({"id":"a"})", "missing field `name` at line 1 column 10"},
    };
    for (const Case& c : cases) {
        auto read = parse_mission(c.text);
        if (c.error.empty()) {
            EXPECT_TRUE(read) << c.text << "\n→ " << (read ? "" : read.error());
            continue;
        }
        // Must stop the test here, because the next lines read the error, which exists only after
        // a refusal.
        ASSERT_FALSE(read) << c.text;
        // Only the start is compared, so the table needn't give a position for every case; the few
        // that do also pin it down.
        EXPECT_TRUE(read.error().starts_with(c.error)) << read.error();
        // Every refusal ends with a position, whatever rule was broken.
        EXPECT_TRUE(std::regex_search(read.error(), std::regex(" at line \\d+ column \\d+$"))) << read.error();
    }
}

TEST(MissionRecord, ReadValuesAndWriteBackInDeclaredOrder) {
    auto read = parse_mission(kSampleFile);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sample());
    EXPECT_EQ(*to_file_text(*read), kSampleFile);  // byte for byte

    // The keys are out of order, the status uses its object form, and model_id, cron and
    // next_execution_time are absent.
    auto shuffled = parse_mission(
        R"({"status":{"Failed":null},"created_at":7,"workflow":{"tools":["t"],"prompt":"p"},"trigger":)"
        R"({"interval_secs":5,"trigger_type":"Once"},"conversation_id":"c","description":"d","name":"n","id":"i"})");
    ASSERT_TRUE(shuffled) << shuffled.error();
    EXPECT_EQ(shuffled->status, MissionStatus::Failed);
    EXPECT_EQ(shuffled->workflow.model_id, std::nullopt);
    EXPECT_EQ(shuffled->next_execution_time, std::nullopt);
    // Writing normalizes the record: declared key order, the status as a plain string, and null
    // for each absent optional field.
    EXPECT_EQ(to_json(*shuffled).dump(),
              R"({"id":"i","name":"n","description":"d","conversation_id":"c","trigger":{"trigger_type":"Once",)"
              R"("cron":null,"interval_secs":5},"workflow":{"prompt":"p","model_id":null,"tools":["t"]},)"
              R"("status":"Failed","created_at":7,"next_execution_time":null})");
}

TEST(MissionRecord, ErrorPositionIsWhereReadingStopped) {
    auto read = parse_mission(replaced(kSampleFile, ",\n    \"tools\": []", ""));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "missing field `tools` at line 14 column 3");  // the workflow's closing brace
    read = parse_mission("{\n  \"id\": \"a\",\n  \"id\": \"b\"}");
    ASSERT_FALSE(read);
    // A duplicate is reported right after the second key, before its value is read: two blanks
    // plus the four characters of "id" end at column 6.
    EXPECT_EQ(read.error(), "duplicate field `id` at line 3 column 6");
}

}  // namespace
}  // namespace corvane
