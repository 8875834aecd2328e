// Reading a mission from JSON text: nlohmann's event parser underneath, the record's own rules on top, so
// that duplicates, number forms and the position where reading stopped are all visible.
#include <iterator>
#include <limits>
#include <vector>

#include "core/args.hpp"
#include "mission_storage/mission.hpp"

namespace corvane {
namespace {

enum class Rec { Mission, Trigger, Workflow };
// What a place in the record accepts. Ignore swallows the value of an unknown key, and Unit is the
// payload inside an enumeration written as an object, such as the null in {"Once": null}.
enum class Slot { Str, OptStr, I64, OptI64, OptU64, TriggerType, Status, Trigger, Workflow, StrList, Ignore, Unit };

// A field's index in its table is also its position in the array form, its bit in Frame::seen and,
// for plain strings, the index string_member expects, so reordering a table affects all three.
struct Field {
    std::string_view name;
    Slot slot;
    // Checked only for the object form; an array must hold an element for every field, optional
    // ones included.
    bool required;
};

constexpr Field kMissionFields[] = {
    {"id", Slot::Str, true},
    {"name", Slot::Str, true},
    {"description", Slot::Str, true},
    {"conversation_id", Slot::Str, true},
    {"trigger", Slot::Trigger, true},
    {"workflow", Slot::Workflow, true},
    {"status", Slot::Status, true},
    {"created_at", Slot::I64, true},
    {"next_execution_time", Slot::OptI64, false},
};
constexpr Field kTriggerFields[] = {
    {"trigger_type", Slot::TriggerType, true},
    {"cron", Slot::OptStr, false},
    {"interval_secs", Slot::OptU64, false},
};
constexpr Field kWorkflowFields[] = {
    {"prompt", Slot::Str, true},
    {"model_id", Slot::OptStr, false},
    {"tools", Slot::StrList, true},
};

std::span<const Field> fields_of(Rec rec) {
    switch (rec) {
        case Rec::Mission: return kMissionFields;
        case Rec::Trigger: return kTriggerFields;
        case Rec::Workflow: return kWorkflowFields;
    }
    return kMissionFields;
}

std::string_view struct_name(Rec rec) {
    switch (rec) {
        case Rec::Mission: return "struct Mission";
        case Rec::Trigger: return "struct MissionTrigger";
        case Rec::Workflow: return "struct MissionWorkflow";
    }
    return "struct Mission";
}

// The index of a matched name is cast straight to TriggerType, and an index in kStatuses to
// MissionStatus, so both lists must keep the order of the enumerators.
constexpr std::string_view kTriggerTypes[] = {"Cron", "Interval", "Once"};
constexpr std::string_view kStatuses[] = {"Active", "Completed", "Failed"};

std::span<const std::string_view> variants_of(Slot slot) {
    if (slot == Slot::TriggerType) return kTriggerTypes;
    return kStatuses;
}

std::string_view expected_of(Slot slot) {
    switch (slot) {
        case Slot::Str:
        case Slot::OptStr: return "a string";
        case Slot::I64:
        case Slot::OptI64: return "i64";
        case Slot::OptU64: return "u64";
        case Slot::TriggerType: return "enum TriggerType";
        case Slot::Status: return "enum MissionStatus";
        case Slot::Trigger: return "struct MissionTrigger";
        case Slot::Workflow: return "struct MissionWorkflow";
        case Slot::StrList: return "a sequence";
        case Slot::Unit: return "unit variant";
        case Slot::Ignore: break;
    }
    return "a value";
}

// Counts the characters the parser has taken, so every event knows where reading stands.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    // Shared by copies, so a copy that the parser advances still updates the one count the Reader
    // looks at.
    std::size_t* taken;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++*taken;
        return *this;
    }
    CountingIterator operator++(int) {
        auto copy = *this;
        ++*this;
        return copy;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

// The parser calls one handler per JSON event. Containers push a Frame in open and pop it in
// close; key picks the member for the next value; scalar and open ask next_slot where a value
// belongs, and assign checks and stores it. A handler that returns false stops the parse, with the
// reason in error. While a mission's trigger object is being read, the stack holds a Mission frame
// with a Trigger frame on top.
class Reader final : public nlohmann::json_sax<json> {
public:
    Reader(std::string_view text, const std::size_t& taken) : text_(text), taken_(taken) {}

    Mission mission;
    std::optional<std::string> error;
    std::size_t error_at = 0;

    bool null() override { return scalar(json(nullptr), taken_); }
    bool boolean(bool v) override { return scalar(json(v), taken_); }
    bool number_integer(number_integer_t v) override { return scalar(json(v), number_end()); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(json(v), number_end()); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(json(v), number_end()); }
    bool string(string_t& v) override { return scalar(json(std::move(v)), taken_); }
    bool binary(binary_t&) override { return fail_at("unexpected binary value", taken_); }

    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool key(string_t& name) override;
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override;

private:
    enum class Kind { Object, Array, Skip, EnumObject, List };
    struct Frame {
        Kind kind;
        Rec rec = Rec::Mission;
        Slot slot = Slot::Ignore;  // EnumObject: which enumeration
        int field = -1;            // Object: the member being read; -1 for an unknown one
        unsigned seen = 0;
        std::size_t count = 0;  // Array: elements begun; Skip: nesting depth; EnumObject: 0 key, 1 value, 2 done
    };

    // In "[7, 8]" the 7 is reported after three characters are taken, so the result is 2, the
    // offset just past the digit. With no next character there is nothing to take back.
    std::size_t number_end() const {
        // A number is known to end only after the parser has looked at the next character.
        return taken_ < text_.size() ? taken_ - 1 : taken_;
    }

    bool fail_at(std::string message, std::size_t at) {
        error = std::move(message);
        error_at = at;
        return false;
    }

    // Where the value that begins now goes. False when it may not begin at all.
    bool next_slot(Slot& slot, Rec& rec, int& field);
    bool assign(Slot slot, Rec rec, int field, json& value, std::size_t at);
    bool open(bool array);
    bool close();
    bool scalar(json value, std::size_t at);
    std::string* string_member(Rec rec, int field);

    std::string_view text_;
    // A reference to the count owned by parse_mission, so it moves with the iterators; a copy
    // would stay at zero.
    const std::size_t& taken_;
    std::vector<Frame> stack_;
    bool done_ = false;
};

bool Reader::next_slot(Slot& slot, Rec& rec, int& field) {
    if (stack_.empty()) {
        slot = Slot::Trigger;  // placeholder, replaced below
        rec = Rec::Mission;
        field = -1;
        return true;
    }
    Frame& top = stack_.back();
    switch (top.kind) {
        case Kind::Object:
            rec = top.rec;
            field = top.field;
            slot = field < 0 ? Slot::Ignore : fields_of(rec)[static_cast<std::size_t>(field)].slot;
            return true;
        case Kind::Array: {
            auto fields = fields_of(top.rec);
            // An array gives fields by position, so a tenth element in a mission, which has nine
            // fields, ends the read here. The count rises as an element begins, which lets close
            // compare it with the table size.
            if (top.count >= fields.size()) return fail_at("trailing characters", taken_);
            rec = top.rec;
            field = static_cast<int>(top.count++);
            slot = fields[static_cast<std::size_t>(field)].slot;
            return true;
        }
        case Kind::EnumObject: slot = Slot::Unit; return true;
        case Kind::List:
            slot = Slot::Str;
            // Minus two tells assign to append to the tools instead of looking up a named member.
            field = -2;
            return true;
        case Kind::Skip: slot = Slot::Ignore; return true;
    }
    return true;
}

// assign dereferences the result without a test, so each Slot::Str entry in a table needs its
// member here. Optional strings are not covered; assign picks those itself.
std::string* Reader::string_member(Rec rec, int field) {
    switch (rec) {
        case Rec::Mission: {
            std::string* members[] = {&mission.id, &mission.name, &mission.description, &mission.conversation_id};
            return field >= 0 && field < 4 ? members[field] : nullptr;
        }
        case Rec::Trigger: return nullptr;
        case Rec::Workflow: return field == 0 ? &mission.workflow.prompt : nullptr;
    }
    return nullptr;
}

bool Reader::assign(Slot slot, Rec rec, int field, json& v, std::size_t at) {
    auto invalid = [&](std::string_view expected) {
        return fail_at("invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected), at);
    };
    switch (slot) {
        case Slot::Ignore: return true;
        case Slot::Str:
            if (!v.is_string()) return invalid("a string");
            if (field == -2) mission.workflow.tools.push_back(std::move(v.get_ref<std::string&>()));
            else *string_member(rec, field) = std::move(v.get_ref<std::string&>());
            return true;
        case Slot::OptStr: {
            std::optional<std::string>& member = rec == Rec::Trigger ? mission.trigger.cron : mission.workflow.model_id;
            if (v.is_null()) member.reset();
            else if (v.is_string()) member = std::move(v.get_ref<std::string&>());
            else return invalid("a string");
            return true;
        }
        case Slot::I64:
        case Slot::OptI64: {
            if (slot == Slot::OptI64 && v.is_null()) {
                mission.next_execution_time.reset();
                return true;
            }
            std::int64_t value = 0;
            // The library reports 5 as unsigned and -5 as signed, and is_number_integer is true
            // for both. Testing unsigned first lets the range check refuse 9223372036854775808
            // before the cast could turn it negative.
            if (v.is_number_unsigned()) {
                auto u = v.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return fail_at("invalid value: integer `" + std::to_string(u) + "`, expected i64", at);
                value = static_cast<std::int64_t>(u);
            } else if (v.is_number_integer()) {
                value = v.get<std::int64_t>();
            } else {
                return invalid("i64");
            }
            if (slot == Slot::I64) mission.created_at = value;
            else mission.next_execution_time = value;
            return true;
        }
        // 7 arrives as unsigned and is stored directly. A negative such as -1 gets an invalid
        // value message, while 1.5 gets an invalid type message because it is not an integer.
        case Slot::OptU64:
            if (v.is_null()) mission.trigger.interval_secs.reset();
            else if (v.is_number_unsigned()) mission.trigger.interval_secs = v.get<std::uint64_t>();
            else if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
                mission.trigger.interval_secs = static_cast<std::uint64_t>(v.get<std::int64_t>());
            else if (v.is_number_integer())
                return fail_at("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected u64",
                               at);
            else return invalid("u64");
            return true;
        case Slot::TriggerType:
        case Slot::Status: {
            if (!v.is_string()) return invalid(expected_of(slot));
            const auto& name = v.get_ref<const std::string&>();
            auto names = variants_of(slot);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] != name) continue;
                if (slot == Slot::TriggerType) mission.trigger.trigger_type = static_cast<TriggerType>(i);
                else mission.status = static_cast<MissionStatus>(i);
                return true;
            }
            std::string message = "unknown variant `" + name + "`, expected one of ";
            for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", `" : "`") + std::string(names[i]) + "`";
            return fail_at(std::move(message), at);
        }
        case Slot::Unit:
            if (!v.is_null()) return invalid("unit variant");
            stack_.back().count = 2;
            return true;
        case Slot::Trigger:
        case Slot::Workflow:
        case Slot::StrList: return invalid(expected_of(slot));
    }
    return true;
}

bool Reader::scalar(json value, std::size_t at) {
    if (!stack_.empty() && stack_.back().kind == Kind::Skip) return true;
    Slot slot;
    Rec rec;
    int field;
    if (!next_slot(slot, rec, field)) return false;
    // A bare scalar such as 5 is valid JSON but not a mission; an object and an array are the two
    // forms accepted at the root.
    if (stack_.empty()) return fail_at("invalid type: " + describe_unexpected(value) + ", expected struct Mission", at);
    return assign(slot, rec, field, value, at);
}

bool Reader::open(bool array) {
    if (!stack_.empty() && stack_.back().kind == Kind::Skip) {
        ++stack_.back().count;
        return true;
    }
    const bool root = stack_.empty();
    Slot slot;
    Rec rec;
    int field;
    if (!next_slot(slot, rec, field)) return false;
    if (root || slot == Slot::Trigger || slot == Slot::Workflow) {
        Rec inner = root ? Rec::Mission : slot == Slot::Trigger ? Rec::Trigger : Rec::Workflow;
        if (inner == Rec::Workflow) mission.workflow.tools.clear();
        stack_.push_back(Frame{array ? Kind::Array : Kind::Object, inner});
        return true;
    }
    if (slot == Slot::Ignore) {
        // The depth starts at 1 for the container that is opening, so its own closing event brings
        // it to 0.
        stack_.push_back(Frame{Kind::Skip, Rec::Mission, Slot::Ignore, -1, 0, 1});
        return true;
    }
    if (!array && (slot == Slot::TriggerType || slot == Slot::Status)) {
        // An enumeration may be a plain string or an object with one key, so "Once" and {"Once":
        // null} give the same value. The slot is kept for key, which matches the name.
        stack_.push_back(Frame{Kind::EnumObject, rec, slot});
        return true;
    }
    if (array && slot == Slot::StrList) {
        mission.workflow.tools.clear();
        stack_.push_back(Frame{Kind::List});
        return true;
    }
    json shape = array ? json::array() : json::object();
    return fail_at("invalid type: " + describe_unexpected(shape) + ", expected " + std::string(expected_of(slot)),
                   taken_);
}

bool Reader::key(string_t& name) {
    Frame& top = stack_.back();
    if (top.kind == Kind::Skip) return true;
    if (top.kind == Kind::EnumObject) {
        if (top.count != 0) return fail_at("expected `}`", taken_);
        // The key is the variant name, so it goes through the same check as a plain string. Count
        // 1 makes a second key fail, and the null that follows raises it to 2.
        json variant(std::move(name));
        Slot slot = top.slot;
        top.count = 1;
        return assign(slot, top.rec, -1, variant, taken_);
    }
    auto fields = fields_of(top.rec);
    // Cleared first so that an unknown key does not send its value into the member read before it.
    top.field = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != name) continue;
        // Only known names are tracked; an unknown key may appear repeatedly.
        if (top.seen & (1u << i)) return fail_at("duplicate field `" + name + "`", taken_);
        top.seen |= 1u << i;
        top.field = static_cast<int>(i);
        break;
    }
    return true;
}

bool Reader::close() {
    Frame& top = stack_.back();
    switch (top.kind) {
        case Kind::Skip:
            // For an unknown key holding [[1]] the depth goes 1, 2, 1, 0 and the frame is removed
            // at the second closing bracket. The enclosing record is still open, so done_ needs no
            // update.
            if (--top.count == 0) stack_.pop_back();
            return true;
        case Kind::Object: {
            auto fields = fields_of(top.rec);
            // Table order decides which absence is reported, so an empty mission object names id.
            // Optional members that are absent keep the record's initial values.
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].required && !(top.seen & (1u << i)))
                    return fail_at("missing field `" + std::string(fields[i].name) + "`", taken_);
            break;
        }
        case Kind::Array: {
            auto expected = fields_of(top.rec).size();
            // A mission array of eight elements fails with 8 against 9, even if only
            // next_execution_time is left out; null has to stand in its place.
            if (top.count < expected)
                return fail_at("invalid length " + std::to_string(top.count) + ", expected " +
                                   std::string(struct_name(top.rec)) + " with " + std::to_string(expected) +
                                   " elements",
                               taken_);
            break;
        }
        case Kind::EnumObject:
            // An empty object ends up here, since a key that passed is followed by a null or by an
            // error.
            if (top.count != 2)
                return fail_at("invalid type: map, expected " + std::string(expected_of(top.slot)), taken_);
            break;
        case Kind::List: break;
    }
    stack_.pop_back();
    if (stack_.empty()) done_ = true;
    return true;
}

bool Reader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Comes before the end-of-text test: with one surplus character all the text has been taken,
    // and the error would otherwise be called an EOF.
    if (done_) return fail_at("trailing characters", taken_);
    if (taken_ >= text_.size()) {
        const char* what = "EOF while parsing a value";
        if (!stack_.empty() && stack_.back().kind != Kind::Skip)
            what = stack_.back().kind == Kind::Array || stack_.back().kind == Kind::List
                       ? "EOF while parsing a list"
                       : "EOF while parsing an object";
        return fail_at(what, taken_);
    }
    std::string detail = e.what();
    // The library's message puts its own error id and position before the first " - "; the rest is
    // kept, and position_text later adds the place in this reader's form.
    auto dash = detail.find(" - ");
    if (dash != std::string::npos) detail = detail.substr(dash + 3);
    return fail_at("syntax error: " + detail, taken_);
}

std::string position_text(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    return " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

}  // namespace

Result<Mission> parse_mission(std::string_view text) {
    // The parser underneath would skip a byte-order mark; the record allows only whitespace around the value.
    if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value" + position_text(text, 1));
    std::size_t taken = 0;
    Reader reader(text, taken);
    CountingIterator first{text.data(), &taken}, last{text.data() + text.size(), &taken};
    bool ok = false;
    try {
        // The last argument makes the parser insist on the end of the text after the value, so
        // surplus text reaches parse_error instead of being left unread.
        ok = json::sax_parse(first, last, &reader, json::input_format_t::json, true);
    } catch (const json::exception& e) {
        return fail(std::string(e.what()) + position_text(text, taken));
    }
    if (!ok || reader.error) {
        std::string message = reader.error.value_or("invalid JSON");
        return fail(message + position_text(text, reader.error_at));
    }
    return std::move(reader.mission);
}

}  // namespace corvane
